// The SOCKS5 handshake (RFC 1928, and RFC 1929's user and password) on a socket connected to
// the proxy, after which the socket leads to the server as if connected to it directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/http_net.h"

namespace zephra::platform::http_socks {

struct Login {
    std::string user;  // empty: no login offered
    std::string password;
};

// Asks the proxy for a connection to host (a name, given to the proxy to look up, or an
// address) and port. Raises CInternetException: kErrorCannotConnect when the proxy cannot or
// will not, kErrorNameNotResolved when it cannot find the name, kErrorInvalidServerResponse for
// an answer that is no SOCKS5, kErrorTimeout, kErrorOperationCancelled. Messages never hold the
// login.
void Connect(int socket, const std::string& host, std::uint16_t port, const Login& login,
             int wakeFd, http_net::Clock::time_point deadline);

}  // namespace zephra::platform::http_socks
