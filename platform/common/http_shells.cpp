#include "platform/common/http_shells.h"

#include <utility>

namespace zephra::platform {

void ThrowClosed() {
    throw CInternetException(kErrorIncorrectHandleState, "the HTTP object is closed");
}

// ---- request -----------------------------------------------------------------------------

CHttpFile::CHttpFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CHttpFile::~CHttpFile() {
    Close();
}

bool CHttpFile::AddRequestHeaders(std::string_view block, std::uint32_t flags) {
    if (m_impl->closed) {
        ThrowClosed();
    }
    return m_impl->AddRequestHeaders(block, flags);
}

void CHttpFile::SendRequest() {
    if (m_impl->closed) {
        ThrowClosed();
    }
    m_impl->Send();
}

bool CHttpFile::QueryInfoStatusCode(std::uint32_t& status) const {
    return !m_impl->closed && m_impl->answer.Status(status);
}

std::size_t CHttpFile::Read(void* buffer, std::size_t maxBytes) {
    if (m_impl->closed) {
        ThrowClosed();
    }
    return m_impl->answer.Read(buffer, maxBytes);
}

std::string_view CHttpFile::ReadHeld(std::size_t maxBytes) {
    if (m_impl->closed) {
        ThrowClosed();
    }
    return m_impl->answer.ReadHeld(maxBytes);
}

void CHttpFile::Close() {
    if (m_impl) {
        m_impl->closed = true;
        m_impl->Release();
        m_impl->answer.Forget();
    }
}

// ---- connection --------------------------------------------------------------------------

CHttpConnection::CHttpConnection(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CHttpConnection::~CHttpConnection() {
    Close();
}

std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(int verb, const std::string& objectPath,
                                                        std::uint32_t flags) {
    return m_impl->OpenRequest(verb, objectPath, flags);
}

void CHttpConnection::Close() {
    if (m_impl) {
        m_impl->Close();
    }
}

// ---- session -----------------------------------------------------------------------------

CInternetSession::~CInternetSession() {
    Close();
}

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const std::string& host,
                                                                     std::uint16_t port) {
    return m_impl->GetHttpConnection(host, port);
}

void CInternetSession::Close() {
    if (m_impl) {
        m_impl->Close();
    }
}

}  // namespace zephra::platform
