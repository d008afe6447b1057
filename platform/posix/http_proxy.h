// The proxy of a request in the configured access mode: from http_proxy (or HTTP_PROXY, then
// all_proxy / ALL_PROXY), unless no_proxy (or NO_PROXY) names the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephra::platform::http_proxy {

struct Proxy {
    std::string host;  // a name or an address, without brackets
    std::uint16_t port = 1080;
    std::string authorization;  // "Basic ..." when the proxy's address carries a user
};

// Raises CInternetException for a proxy address we cannot use (another scheme, a bad port).
std::optional<Proxy> FromEnvironment(std::string_view host, std::uint16_t port);

// Whether the no_proxy list names host (itself, as a domain suffix, or "*"), with the port
// where the entry gives one.
bool Bypassed(std::string_view noProxy, std::string_view host, std::uint16_t port);

// "[http://][user:password@]host[:port][/]"; nullopt for an empty address.
std::optional<Proxy> Parse(std::string_view address);

}  // namespace zephra::platform::http_proxy
