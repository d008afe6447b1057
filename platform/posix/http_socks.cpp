/*
 * Runs the client side of a SOCKS5 handshake over a socket already connected to the proxy. Connect
 * offers the login methods, sends user and password if the proxy picks that one, then asks for the
 * destination and reads the reply to its last byte. Each step goes through SendAll and Receive,
 * which cope with a non-blocking socket and share one deadline and wake descriptor. When Connect
 * returns, what follows on the socket is the server's; when it throws, the handshake may be left
 * midway and the socket should be dropped.
 */
#include "platform/posix/http_socks.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/http.h"

namespace zephra::platform::http_socks {
namespace {

constexpr unsigned char kVersion = 5;
constexpr unsigned char kNoLogin = 0;
constexpr unsigned char kUserPassword = 2;
constexpr unsigned char kNoAcceptableWay = 0xFF;
constexpr unsigned char kConnect = 1;
constexpr unsigned char kIpv4 = 1;
constexpr unsigned char kName = 3;
constexpr unsigned char kIpv6 = 4;

[[noreturn]] void Broken(const std::string& why) {
    throw CInternetException(kErrorInvalidServerResponse, "the SOCKS proxy: " + why);
}

// Needed beside Wait, which is called when the socket would block: a proxy that keeps the socket
// ready could otherwise hold the loops past the deadline.
void CheckDeadline(http_net::Clock::time_point deadline) {
    if (http_net::Clock::now() >= deadline) {
        throw CInternetException(kErrorTimeout, "the SOCKS proxy took too long");
    }
}

// send may take part of the bytes, so the loop goes on with the rest; EINTR just tries again.
// MSG_NOSIGNAL turns a vanished proxy into an error here instead of a SIGPIPE.
void SendAll(int socket, std::string_view bytes, int wakeFd, http_net::Clock::time_point deadline) {
    while (!bytes.empty()) {
        CheckDeadline(deadline);
        const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            http_net::Wait(socket, POLLOUT, wakeFd, deadline);
        } else if (errno != EINTR) {
            throw CInternetException(kErrorConnectionReset,
                                     std::string("the SOCKS proxy: send: ") + std::strerror(errno));
        }
    }
}

// Exactly count bytes; the proxy sends nothing we did not ask for before the server's bytes.
std::string Receive(int socket, std::size_t count, int wakeFd,
                    http_net::Clock::time_point deadline) {
    std::string bytes;
    while (bytes.size() < count) {
        CheckDeadline(deadline);
        char chunk[262];
        // Never asks for more than is missing: bytes read past count would be lost to whoever
        // reads this socket next.
        const std::size_t want = std::min(sizeof chunk, count - bytes.size());
        const ssize_t got = recv(socket, chunk, want, 0);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0) {
            throw CInternetException(kErrorConnectionAborted,
                                     "the SOCKS proxy closed the connection");
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            http_net::Wait(socket, POLLIN, wakeFd, deadline);
        } else if (errno != EINTR) {
            throw CInternetException(kErrorConnectionReset,
                                     std::string("the SOCKS proxy: recv: ") + std::strerror(errno));
        }
    }
    return bytes;
}

// Where char is signed, 0xFF would read as -1 and never equal kNoAcceptableWay. The index must lie
// within bytes.
unsigned char Byte(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// What the reply code says, as RFC 1928 names it.
[[noreturn]] void Refused(unsigned char reply, const std::string& where) {
    static const char* const kReasons[] = {
        "succeeded",           "general failure",       "not allowed by its rules",
        "network unreachable", "host unreachable",      "connection refused",
        "TTL expired",         "command not supported", "address type not supported"};
    const std::string why =
        reply < std::size(kReasons) ? kReasons[reply] : "reply " + std::to_string(reply);
    throw CInternetException(reply == 4 ? kErrorNameNotResolved : kErrorCannotConnect,
                             "the SOCKS proxy cannot connect to " + where + ": " + why);
}

// The address part of the CONNECT request: an address as such, a name for the proxy to look up.
std::string Destination(const std::string& host) {
    std::string bytes;
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        bytes.push_back(static_cast<char>(kIpv4));
        bytes.append(reinterpret_cast<const char*>(&v4), 4);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        bytes.push_back(static_cast<char>(kIpv6));
        bytes.append(reinterpret_cast<const char*>(&v6), 16);
    } else {
        if (host.empty() || host.size() > 255) {
            throw CInternetException(kErrorInvalidUrl, "a name too long for SOCKS: " + host);
        }
        bytes.push_back(static_cast<char>(kName));
        bytes.push_back(static_cast<char>(host.size()));
        bytes += host;
    }
    return bytes;
}

}  // namespace

void Connect(int socket, const std::string& host, std::uint16_t port, const Login& login,
             int wakeFd, http_net::Clock::time_point deadline) {
    const bool withLogin = !login.user.empty() || !login.password.empty();
    // Version, number of methods, methods: 5, 1, 0 without a login and 5, 2, 0, 2 with one. The
    // count has to match the bytes that follow.
    std::string greeting{static_cast<char>(kVersion), static_cast<char>(withLogin ? 2 : 1),
                         static_cast<char>(kNoLogin)};
    if (withLogin) {
        greeting.push_back(static_cast<char>(kUserPassword));
    }
    SendAll(socket, greeting, wakeFd, deadline);
    const std::string chosen = Receive(socket, 2, wakeFd, deadline);
    if (Byte(chosen, 0) != kVersion) {
        Broken("it answers no SOCKS5");
    }
    if (Byte(chosen, 1) == kUserPassword && withLogin) {
        // The braces make a list of two bytes, the login exchange's own version 1 and the user's
        // length; parentheses would mean one copy of that character. User "ab" and password "c" go
        // out as 1, 2, "ab", 1, "c". Both sizes must be at most 255, which http_proxy::Parse sees
        // to.
        std::string request{1, static_cast<char>(login.user.size())};
        request += login.user;
        request.push_back(static_cast<char>(login.password.size()));
        request += login.password;
        SendAll(socket, request, wakeFd, deadline);
        const std::string status = Receive(socket, 2, wakeFd, deadline);
        if (Byte(status, 1) != 0) {
            throw CInternetException(kErrorCannotConnect,
                                     "the SOCKS proxy refused the user and password");
        }
    } else if (Byte(chosen, 1) != kNoLogin) {
        // Reached for 0xFF and for any method not offered, which includes the password method when
        // there is no login.
        throw CInternetException(kErrorCannotConnect,
                                 Byte(chosen, 1) == kNoAcceptableWay
                                     ? "the SOCKS proxy wants a login we do not have"
                                     : "the SOCKS proxy chose a login we did not offer");
    }

    const std::string where = host + " port " + std::to_string(port);
    std::string request{static_cast<char>(kVersion), static_cast<char>(kConnect), 0};
    request += Destination(host);
    // High byte first: 8080 is 0x1F90 and goes out as 0x1F, 0x90.
    request.push_back(static_cast<char>(port >> 8));
    request.push_back(static_cast<char>(port & 0xFF));
    SendAll(socket, request, wakeFd, deadline);
    // Version, reply code, a reserved byte and the address type; how much follows depends on that
    // type.
    const std::string reply = Receive(socket, 4, wakeFd, deadline);
    if (Byte(reply, 0) != kVersion) {
        Broken("a reply that is no SOCKS5");
    }
    if (Byte(reply, 1) != 0) {
        Refused(Byte(reply, 1), where);
    }
    // The address the proxy connected from, which we do not need, then its port.
    std::size_t rest = 0;
    switch (Byte(reply, 3)) {
        case kIpv4:
            rest = 4 + 2;
            break;
        case kIpv6:
            rest = 16 + 2;
            break;
        case kName:
            // A name comes with its own length byte first: a length of 9 leaves 9 + 2 = 11 bytes
            // with the port.
            rest = Byte(Receive(socket, 1, wakeFd, deadline), 0) + std::size_t{2};
            break;
        default:
            Broken("a reply with an unknown address type");
    }
    // Read and dropped, or these bytes would be taken for the start of the server's answer.
    Receive(socket, rest, wakeFd, deadline);
}

}  // namespace zephra::platform::http_socks
