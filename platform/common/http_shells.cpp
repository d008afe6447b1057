/*
 * Forwards the HTTP classes' calls to the backend's Impl and guards requests against use after
 * closing. A request's Send leaves its answer in the Impl, from which the status and body are then
 * read. Destroying any of the three objects closes it first.
 */
#include "platform/common/http_shells.h"

#include <utility>

namespace zephra::platform {

void ThrowClosed() {
    throw CInternetException(kErrorIncorrectHandleState, "the HTTP object is closed");
}

// ---- request -----------------------------------------------------------------------------

CHttpFile::CHttpFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// After an explicit Close this runs Release a second time, so a backend's Release has to tolerate
// repetition.
CHttpFile::~CHttpFile() {
    Close();
}

bool CHttpFile::AddRequestHeaders(std::string_view block, std::uint32_t flags) {
    if (impl_->closed) {
        ThrowClosed();
    }
    return impl_->AddRequestHeaders(block, flags);
}

void CHttpFile::SendRequest() {
    if (impl_->closed) {
        ThrowClosed();
    }
    impl_->Send();
}

// Unlike the other calls, this one does not raise on a closed request: it answers false, just as
// before an answer has arrived.
bool CHttpFile::QueryInfoStatusCode(std::uint32_t& status) const {
    return !impl_->closed && impl_->answer.Status(status);
}

std::size_t CHttpFile::Read(void* buffer, std::size_t maxBytes) {
    if (impl_->closed) {
        ThrowClosed();
    }
    return impl_->answer.Read(buffer, maxBytes);
}

std::string_view CHttpFile::ReadHeld(std::size_t maxBytes) {
    if (impl_->closed) {
        ThrowClosed();
    }
    return impl_->answer.ReadHeld(maxBytes);
}

void CHttpFile::Close() {
    if (impl_) {
        // The flag goes up first, so a call that arrives from within Release already finds the
        // request closed. Forgetting the answer also ends the life of views handed out by
        // ReadHeld.
        impl_->closed = true;
        impl_->Release();
        impl_->answer.Forget();
    }
}

// ---- connection --------------------------------------------------------------------------

CHttpConnection::CHttpConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CHttpConnection::~CHttpConnection() {
    Close();
}

// No closed check is made here; how a closed connection responds is up to its Impl.
std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(int verb, const std::string& objectPath,
                                                        std::uint32_t flags) {
    return impl_->OpenRequest(verb, objectPath, flags);
}

void CHttpConnection::Close() {
    if (impl_) {
        impl_->Close();
    }
}

// ---- session -----------------------------------------------------------------------------

CInternetSession::~CInternetSession() {
    Close();
}

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const std::string& host,
                                                                     std::uint16_t port) {
    return impl_->GetHttpConnection(host, port);
}

void CInternetSession::Close() {
    if (impl_) {
        impl_->Close();
    }
}

}  // namespace zephra::platform
