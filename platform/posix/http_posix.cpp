// The HTTP layer on plain sockets: HTTP/1.1 to one server, a kept connection per
// CHttpConnection, and an eventfd per connection that Close() signals to end a running
// exchange from another thread.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/text_scan.h"
#include "platform/common/http_shared.h"
#include "platform/common/http_shells.h"
#include "platform/http.h"
#include "platform/posix/http_net.h"
#include "platform/posix/http_proxy.h"
#include "platform/posix/http_socks.h"
#include "platform/posix/http_wire.h"

namespace zephra::platform {
namespace {

using http_net::Clock;
using http_net::Descriptor;

struct ConnectionShared;

// What the session's connections share: the agent, the deadlines, and the means to end every
// running exchange at once.
struct SessionShared {
    std::string agent;
    bool direct = false;
    InternetTimeouts timeouts;
    std::atomic<bool> closed{false};
    std::mutex mutex;  // guards connections
    std::set<ConnectionShared*> connections;
};

struct ConnectionShared {
    std::shared_ptr<SessionShared> session;
    std::string host;  // without brackets
    std::uint16_t port = 80;
    std::atomic<bool> closed{false};
    // Stays readable once signalled: every later wait ends at once.
    Descriptor wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    // Touched only by the thread running the exchange.
    Descriptor socket;
    std::string socketRoute;  // where the socket leads: the server or a proxy
    http_net::Resolver resolver;

    ~ConnectionShared() {
        std::lock_guard lock(session->mutex);
        session->connections.erase(this);
    }

    bool Cancelled() const { return closed.load() || session->closed.load(); }

    // Safe from any thread.
    void Wake() const {
        const std::uint64_t one = 1;
        (void)!write(wake.Get(), &one, sizeof one);
    }
};

[[noreturn]] void ThrowSocketError(std::uint32_t code, const char* what, int error) {
    throw CInternetException(code, std::string(what) + ": " + std::strerror(error));
}

// Checked on every pass of the loops that send and receive, not only when the socket has
// nothing to give: a peer faster than we are would never let the wait see either.
void CheckCancelAndDeadline(const ConnectionShared& connection, Clock::time_point deadline) {
    if (connection.Cancelled()) {
        throw CInternetException(kErrorOperationCancelled, "the exchange was cancelled");
    }
    if (Clock::now() >= deadline) {
        throw CInternetException(kErrorTimeout, "the server took too long");
    }
}

// Sends all of bytes. False when the peer has gone before taking them.
bool SendAll(ConnectionShared& connection, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        CheckCancelAndDeadline(connection, deadline);
        // No SIGPIPE for a peer that has gone: the applet would die of it.
        const ssize_t sent =
            send(connection.socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            http_net::Wait(connection.socket.Get(), POLLOUT, connection.wake.Get(), deadline);
        } else if (errno == EPIPE || errno == ECONNRESET) {
            return false;
        } else if (errno != EINTR) {
            ThrowSocketError(kErrorConnectionReset, "send", errno);
        }
    }
    return true;
}

enum class Received { answer, closed, reset };

// Reads until the answer is complete, cut at its cap, or the peer closes.
Received ReceiveAnswer(ConnectionShared& connection, http_wire::AnswerReader& reader,
                       Clock::time_point deadline) {
    char chunk[4096];
    while (true) {
        CheckCancelAndDeadline(connection, deadline);
        const ssize_t got = recv(connection.socket.Get(), chunk, sizeof chunk, 0);
        if (got > 0) {
            if (reader.Feed(std::string_view(chunk, static_cast<std::size_t>(got)))) {
                return Received::answer;
            }
        } else if (got == 0) {
            if (reader.Closed()) {
                return Received::answer;
            }
            if (!reader.StartedAnswer()) {
                return Received::closed;
            }
            throw CInternetException(kErrorConnectionAborted,
                                     "the server closed the connection inside its answer");
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            http_net::Wait(connection.socket.Get(), POLLIN, connection.wake.Get(), deadline);
        } else if (errno == ECONNRESET && !reader.StartedAnswer()) {
            return Received::reset;
        } else if (errno != EINTR) {
            ThrowSocketError(kErrorConnectionReset, "recv", errno);
        }
    }
}

// ---- request -----------------------------------------------------------------------------

struct Request final : CHttpFile::Impl {
    std::shared_ptr<ConnectionShared> connection;
    std::string path;  // from the root, with its leading slash
    std::uint32_t flags = 0;
    std::vector<std::pair<std::string, std::string>> headers;

    bool AddRequestHeaders(std::string_view block, std::uint32_t addFlags) override {
        return http_shared::ForEachHeaderLine(block, [&](const http_shared::HeaderLine& header) {
            if ((addFlags & kHttpAddReqFlagAddIfNew) != 0 && HasHeader(header.name)) {
                return;
            }
            headers.emplace_back(std::string(header.name), std::string(header.value));
        });
    }

    bool HasHeader(std::string_view name) const {
        return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
            return EqualIgnoringAsciiCase(header.first, name);
        });
    }

    // The socket to send on, kept from before where it still leads the same way and lives:
    // to the server, to an HTTP proxy, or through a SOCKS proxy to the server. True when it is
    // a kept one.
    bool Open(const http_wire::Target& target, const std::optional<http_proxy::Proxy>& proxy,
              Clock::time_point deadline) {
        ConnectionShared& c = *connection;
        const auto connectDeadline = std::min(deadline, Clock::now() + c.session->timeouts.connect);
        const bool socks = proxy && proxy->kind != http_proxy::ProxyKind::http;
        std::string route = proxy ? proxy->shown : target.host + " " + std::to_string(target.port);
        if (socks) {
            route += " to " + target.host + " " + std::to_string(target.port);
        }
        const bool keep = (flags & kInternetFlagExistingConnect) != 0;
        if (c.socket.Valid() && keep && c.socketRoute == route &&
            !http_net::LooksDead(c.socket.Get())) {
            return true;
        }
        c.socket.Reset();
        c.socketRoute.clear();
        c.socket =
            http_net::Connect(c.resolver, proxy ? proxy->host : target.host,
                              proxy ? proxy->port : target.port, c.wake.Get(), connectDeadline);
        if (socks) {
            // socks5: the name looked up here; socks5h: by the proxy.
            const std::string host =
                proxy->kind == http_proxy::ProxyKind::socks5
                    ? http_net::FirstAddress(c.resolver, target.host, target.port, c.wake.Get(),
                                             connectDeadline)
                    : target.host;
            http_socks::Connect(c.socket.Get(), host, target.port, {proxy->user, proxy->password},
                                c.wake.Get(), connectDeadline);
        }
        c.socketRoute = route;
        return false;
    }

    // One request and its answer, on the kept socket where there is one.
    void Exchange(const http_wire::Target& target, Clock::time_point deadline,
                  http_wire::AnswerReader& reader) {
        ConnectionShared& c = *connection;
        const SessionShared& session = *c.session;
        std::optional<http_proxy::Proxy> proxy;
        if (!session.direct) {
            proxy = http_proxy::FromEnvironment(target.host, target.port);
        }
        // Through an HTTP proxy the request names the whole URI; through SOCKS the socket leads
        // to the server itself.
        const bool viaHttpProxy = proxy && proxy->kind == http_proxy::ProxyKind::http;
        http_wire::RequestHead head;
        head.hostPort = target.HostPort();
        head.target = viaHttpProxy ? "http://" + head.hostPort + target.path : target.path;
        head.agent = session.agent;
        head.headers = headers;
        if (viaHttpProxy) {
            head.proxyAuthorization = proxy->authorization;
        }
        const std::string request = http_wire::RequestBytes(head);
        // A kept connection the server has let go is found out only when it gives nothing:
        // then once more on a new one.
        for (int attempt = 0;; ++attempt) {
            const bool kept = Open(target, proxy, deadline);
            const Received received = SendAll(c, request, deadline)
                                          ? ReceiveAnswer(c, reader, deadline)
                                          : Received::reset;
            if (received == Received::answer) {
                break;
            }
            if (!kept || attempt > 0) {
                if (received == Received::reset) {
                    throw CInternetException(kErrorConnectionReset,
                                             "the server reset the connection");
                }
                throw CInternetException(kErrorConnectionAborted,
                                         "the server closed the connection without an answer");
            }
            c.socket.Reset();
            reader = http_wire::AnswerReader(kMaxBodyBytes);
        }
        if (!reader.Reusable()) {
            c.socket.Reset();
        }
    }

    // The answer, after the redirects where they are followed, all within the one deadline.
    http_wire::AnswerReader Answer(Clock::time_point deadline) {
        constexpr int kMaxRedirects = 30;
        const bool follow = (flags & kInternetFlagNoAutoRedirect) == 0;
        http_wire::Target target{connection->host, connection->port, path};
        for (int redirects = 0;; ++redirects) {
            http_wire::AnswerReader reader(kMaxBodyBytes);
            Exchange(target, deadline, reader);
            const std::uint32_t status = reader.Status();
            const bool redirect =
                status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
            if (!follow || !redirect || reader.Location().empty()) {
                return reader;
            }
            if (redirects == kMaxRedirects) {
                throw CInternetException(kErrorInternal, "too many redirects");
            }
            target = http_wire::Locate(target, reader.Location());
        }
    }

    void Send() override {
        ConnectionShared& c = *connection;
        if (c.Cancelled()) {
            throw CInternetException(kErrorOperationCancelled, "the connection is closed");
        }
        answer.Forget();
        // The connect's own deadline is taken with each connect, inside this one.
        const auto deadline = Clock::now() + c.session->timeouts.exchange;
        try {
            http_wire::AnswerReader reader = Answer(deadline);
            answer.Hold(reader.Status(), std::move(reader.Body()));
        } catch (const CInternetException&) {
            c.socket.Reset();
            if (c.Cancelled()) {
                throw CInternetException(kErrorOperationCancelled, "the exchange was cancelled");
            }
            throw;
        }
    }
};

// ---- connection --------------------------------------------------------------------------

struct Connection final : CHttpConnection::Impl {
    std::shared_ptr<ConnectionShared> shared;

    std::unique_ptr<CHttpFile> OpenRequest(int verb, const std::string& objectPath,
                                           std::uint32_t flags) override;
    void Close() override {
        if (!shared->closed.exchange(true)) {
            shared->Wake();
        }
    }
};

std::unique_ptr<CHttpFile> Connection::OpenRequest(int verb, const std::string& objectPath,
                                                   std::uint32_t flags) {
    if (shared->Cancelled()) {
        ThrowClosed();
    }
    if (verb != kHttpVerbGet) {
        throw CInternetException(kErrorInternal, "only GET is supported");
    }
    auto impl = std::make_unique<Request>();
    impl->connection = shared;
    impl->flags = flags;
    impl->path = objectPath.starts_with('/') ? objectPath : "/" + objectPath;
    if ((flags & kInternetFlagReload) != 0) {
        // We keep no cache; these keep a proxy on the way from answering from one.
        impl->headers.emplace_back("Cache-Control", "no-cache");
        impl->headers.emplace_back("Pragma", "no-cache");
    }
    return std::make_unique<CHttpFile>(std::move(impl));
}

// ---- session -----------------------------------------------------------------------------

struct Session final : CInternetSession::Impl {
    std::shared_ptr<SessionShared> session = std::make_shared<SessionShared>();

    std::unique_ptr<CHttpConnection> GetHttpConnection(const std::string& host,
                                                       std::uint16_t port) override;
    void Close() override {
        if (session->closed.exchange(true)) {
            return;
        }
        std::lock_guard lock(session->mutex);
        for (const ConnectionShared* connection : session->connections) {
            connection->Wake();
        }
    }
};

std::unique_ptr<CHttpConnection> Session::GetHttpConnection(const std::string& host,
                                                            std::uint16_t port) {
    if (session->closed.load()) {
        ThrowClosed();
    }
    if (host.empty()) {
        return nullptr;
    }
    auto shared = std::make_shared<ConnectionShared>();
    shared->session = session;
    if (!shared->wake.Valid()) {
        throw CInternetException(kErrorInternal, std::string("eventfd: ") + std::strerror(errno));
    }
    // "[::1]" and "::1" name the same server.
    shared->host =
        host.starts_with('[') && host.ends_with(']') ? host.substr(1, host.size() - 2) : host;
    shared->port = port == 0 ? 80 : port;
    {
        std::lock_guard lock(session->mutex);
        session->connections.insert(shared.get());
    }
    auto impl = std::make_unique<Connection>();
    impl->shared = std::move(shared);
    return std::make_unique<CHttpConnection>(std::move(impl));
}

}  // namespace

CInternetSession::CInternetSession(const std::string& agent, std::uint32_t /*context*/,
                                   std::uint32_t accessType, InternetTimeouts timeouts) {
    auto impl = std::make_unique<Session>();
    impl->session->agent = agent;
    impl->session->direct = accessType == kInternetOpenTypeDirect;
    impl->session->timeouts = timeouts;
    if (!impl->session->direct) {
        http_proxy::CheckEnvironment();  // a bad setting is said at start, not at the first poll
    }
    impl_ = std::move(impl);
}

}  // namespace zephra::platform
