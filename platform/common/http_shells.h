// The three HTTP classes of platform/http.h are shells, written once (http_shells.cpp) for both
// backends: each holds its backend's Impl, derived from the interfaces here, and keeps what the
// backends share (a closed request raises; the answer a request holds). The one member a backend
// defines itself is the CInternetSession constructor, which makes the backend's session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/common/http_shared.h"
#include "platform/http.h"

namespace zephra::platform {

// Raises CInternetException(kErrorIncorrectHandleState) for a call on a closed object.
[[noreturn]] void ThrowClosed();

struct CHttpFile::Impl {
    virtual ~Impl() = default;

    // Called only while the request is open.
    virtual bool AddRequestHeaders(std::string_view block, std::uint32_t flags) = 0;
    // Called only while the request is open: runs the exchange and holds its answer in answer.
    virtual void Send() = 0;
    // Called by every Close: lets go of what the request holds.
    virtual void Release() {}

    bool closed = false;
    http_shared::HeldAnswer answer;
};

struct CHttpConnection::Impl {
    virtual ~Impl() = default;

    virtual std::unique_ptr<CHttpFile> OpenRequest(int verb, const std::string& objectPath,
                                                   std::uint32_t flags) = 0;
    // Idempotent; from any thread.
    virtual void Close() = 0;
};

struct CInternetSession::Impl {
    virtual ~Impl() = default;

    virtual std::unique_ptr<CHttpConnection> GetHttpConnection(const std::string& host,
                                                               std::uint16_t port) = 0;
    // Idempotent; from any thread.
    virtual void Close() = 0;
};

}  // namespace zephra::platform
