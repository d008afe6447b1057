// The HTTP client of the platform layer: a session, a connection to one server, and one request
// at a time on it. Every failure of this layer is raised as CInternetException.
//
// The three classes are shells, written once (platform/common/http_shells.cpp), around the Impl
// each backend derives (our own client over sockets on Linux, WinINet on Windows).
// Threads: a connection serves one request at a time, and a request is used by one thread. Close()
// of the session or of a connection may be called from any other thread while a request runs on
// it: the running exchange then ends promptly with CInternetException(kErrorOperationCancelled).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace zephra::platform {

// Access types of a session.
inline constexpr std::uint32_t kInternetOpenTypePreconfig = 0;  // direct or proxy, as configured
inline constexpr std::uint32_t kInternetOpenTypeDirect = 1;     // never through a proxy

// Verbs of OpenRequest. Only GET is offered: it is all the program asks for.
inline constexpr int kHttpVerbGet = 1;

// Flags of OpenRequest.
inline constexpr std::uint32_t kInternetFlagReload = 0x80000000;           // never a cached body
inline constexpr std::uint32_t kInternetFlagExistingConnect = 0x20000000;  // reuse the connection
inline constexpr std::uint32_t kInternetFlagNoAutoRedirect = 0x00200000;  // a redirect's own status

// Flags of AddRequestHeaders.
inline constexpr std::uint32_t kHttpAddReqFlagAddIfNew = 0x10000000;  // only names not yet present

// A request keeps at most this many bytes of a body; longer bodies are cut.
inline constexpr std::size_t kMaxBodyBytes = 8191;

// Error numbers of CInternetException; the numbers of the Windows HTTP layer, so that both
// backends report alike.
inline constexpr std::uint32_t kErrorTimeout = 12002;
inline constexpr std::uint32_t kErrorInternal = 12004;
inline constexpr std::uint32_t kErrorInvalidUrl = 12005;
inline constexpr std::uint32_t kErrorUnrecognizedScheme = 12006;
inline constexpr std::uint32_t kErrorNameNotResolved = 12007;
inline constexpr std::uint32_t kErrorOperationCancelled = 12017;
inline constexpr std::uint32_t kErrorIncorrectHandleState = 12019;
inline constexpr std::uint32_t kErrorCannotConnect = 12029;
inline constexpr std::uint32_t kErrorConnectionAborted = 12030;
inline constexpr std::uint32_t kErrorConnectionReset = 12031;
inline constexpr std::uint32_t kErrorInvalidServerResponse = 12152;

class CInternetException : public std::exception {
  public:
    CInternetException(std::uint32_t error, std::string message);
    const char* what() const noexcept override { return message_.c_str(); }

    std::uint32_t m_dwError;

  private:
    std::string message_;
};

// Deadlines of one exchange; when one passes, SendRequest raises kErrorTimeout. The defaults
// keep a silent or slow-dripping server well inside the two minutes between polls.
struct InternetTimeouts {
    // Until the server has accepted the connection (a kept connection needs none).
    std::chrono::milliseconds connect{10000};
    // The whole exchange, from sending the request to the last byte kept, the connect included.
    // No rule on how fast the bytes come: an answer that starts late but inside it is kept.
    std::chrono::milliseconds exchange{30000};
};

class CHttpFile {
  public:
    struct Impl;
    explicit CHttpFile(std::unique_ptr<Impl> impl);
    ~CHttpFile();
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // Lines "Name: value" separated by CR LF; the block ends at its end or at a zero byte. With
    // kHttpAddReqFlagAddIfNew a line whose name the request already carries is left out. An
    // empty value is sent as an empty header. False when a line has no name or the system
    // refused one; a refused line fails nothing else.
    bool AddRequestHeaders(std::string_view block, std::uint32_t flags);
    // Sends the request and receives the answer: afterwards the status is known and at most
    // kMaxBodyBytes of the body are held for Read.
    void SendRequest();
    // False before the answer has arrived.
    bool QueryInfoStatusCode(std::uint32_t& status) const;
    // Copies at most maxBytes of the held body into buffer and returns how many it copied.
    std::size_t Read(void* buffer, std::size_t maxBytes);
    // The same read without the copy: the next at most maxBytes of the held body, where the
    // answer holds them. Valid until the request is sent again or closed.
    std::string_view ReadHeld(std::size_t maxBytes);
    // Idempotent; the destructor closes too.
    void Close();

  private:
    std::unique_ptr<Impl> impl_;
};

class CHttpConnection {
  public:
    struct Impl;
    explicit CHttpConnection(std::unique_ptr<Impl> impl);
    ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // objectPath is relative to the server's root ("WX/livedata.txt" and "/WX/livedata.txt" name
    // the same object).
    std::unique_ptr<CHttpFile> OpenRequest(int verb, const std::string& objectPath,
                                           std::uint32_t flags);
    // Idempotent; ends a running exchange on this connection.
    void Close();

  private:
    std::unique_ptr<Impl> impl_;
};

class CInternetSession {
  public:
    struct Impl;
    explicit CInternetSession(const std::string& agent, std::uint32_t context = 1,
                              std::uint32_t accessType = kInternetOpenTypePreconfig,
                              InternetTimeouts timeouts = {});
    ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // port 0 is the default HTTP port, 80. Does not contact the server: an unreachable server
    // shows in the first exchange. nullptr when no connection can be had for that host.
    std::unique_ptr<CHttpConnection> GetHttpConnection(const std::string& host, std::uint16_t port);
    // Idempotent; ends every running exchange of the session, and later calls raise.
    void Close();

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zephra::platform
