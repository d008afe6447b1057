// The HTTP layer of the double: connections are recorded and every exchange fails at once, as
// with a station that cannot be reached, so a poll runs to its end without a network; or, while
// a test says so, every exchange is answered 200 with the body it set.
#include <algorithm>
#include <cstring>

#include "double_state.h"
#include "platform/http.h"

namespace zephra::platform {

using test::detail::Record;
using test::detail::State;

struct CHttpFile::Impl {
    std::string objectPath;
    std::optional<std::string> body;  // the answer's, once sent
    std::size_t readAt = 0;
};

CHttpFile::CHttpFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CHttpFile::~CHttpFile() = default;

bool CHttpFile::AddRequestHeaders(std::string_view /*block*/, std::uint32_t /*flags*/) {
    return true;
}

void CHttpFile::SendRequest() {
    Record("http send " + impl_->objectPath);
    std::lock_guard lock(State().mutex);
    if (!State().httpBody) {
        throw CInternetException(kErrorCannotConnect, "the double has no station");
    }
    impl_->body = State().httpBody;
    impl_->readAt = 0;
}

bool CHttpFile::QueryInfoStatusCode(std::uint32_t& status) const {
    if (!impl_->body) {
        return false;
    }
    status = 200;
    return true;
}

std::size_t CHttpFile::Read(void* buffer, std::size_t maxBytes) {
    const std::string_view piece = ReadHeld(maxBytes);
    std::memcpy(buffer, piece.data(), piece.size());
    return piece.size();
}

// The same read without the copy; recorded alike, since the poll may use either.
std::string_view CHttpFile::ReadHeld(std::size_t maxBytes) {
    if (!impl_->body) {
        return {};
    }
    const std::string& body = *impl_->body;
    const std::size_t count = std::min(maxBytes, body.size() - impl_->readAt);
    const std::string_view piece(body.data() + impl_->readAt, count);
    impl_->readAt += count;
    Record("http read " + std::to_string(maxBytes) + " gave " + std::to_string(count));
    return piece;
}

void CHttpFile::Close() {}

struct CHttpConnection::Impl {
    std::string host;
    std::uint16_t port;
};

CHttpConnection::CHttpConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CHttpConnection::~CHttpConnection() = default;

std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(int /*verb*/, const std::string& objectPath,
                                                        std::uint32_t flags) {
    Record("http request " + objectPath + " flags " + std::to_string(flags));
    return std::make_unique<CHttpFile>(std::make_unique<CHttpFile::Impl>(objectPath));
}

void CHttpConnection::Close() {
    Record("http close connection");
}

struct CInternetSession::Impl {
    std::string agent;
};

CInternetSession::CInternetSession(const std::string& agent, std::uint32_t /*context*/,
                                   std::uint32_t /*accessType*/, InternetTimeouts /*timeouts*/)
    : impl_(std::make_unique<Impl>(agent)) {}

// The static session closes once more at exit; by then nobody reads the record.
CInternetSession::~CInternetSession() = default;

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const std::string& host,
                                                                     std::uint16_t port) {
    bool refuse = false;
    {
        std::lock_guard lock(State().mutex);
        refuse = State().refuseConnections;
    }
    Record("http connect " + host + ":" + std::to_string(port) + (refuse ? " refused" : ""));
    if (refuse) {
        return nullptr;
    }
    return std::make_unique<CHttpConnection>(
        std::make_unique<CHttpConnection::Impl>(CHttpConnection::Impl{host, port}));
}

void CInternetSession::Close() {
    Record("http close session");
}

}  // namespace zephra::platform
