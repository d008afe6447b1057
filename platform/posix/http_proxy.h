// The proxy of a request in the configured access mode: from http_proxy (or HTTP_PROXY, then
// all_proxy / ALL_PROXY), unless no_proxy (or NO_PROXY) names the host. The proxy is an HTTP
// one ("http://", or no scheme) or a SOCKS5 one ("socks5://", names looked up here;
// "socks5h://", names looked up by the proxy). A setting we cannot follow is said once on
// standard error and fails every exchange: it never quietly goes direct. No message ever holds
// the user or the password of a proxy address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephra::platform::http_proxy {

enum class ProxyKind { http, socks5, socks5h };

struct Proxy {
    ProxyKind kind = ProxyKind::http;
    std::string host;  // a name or an address, without brackets
    std::uint16_t port = 1080;
    std::string authorization;  // http: "Basic ..." when the proxy's address carries a user
    std::string user;           // socks5: the user and password of the address, decoded
    std::string password;
    std::string shown;  // "scheme://host:port", for messages: never the user or password
};

// Raises CInternetException for a proxy address we cannot use (another scheme, no host, a bad
// port), and says so once on standard error.
std::optional<Proxy> FromEnvironment(std::string_view host, std::uint16_t port);

// Says once on standard error what is wrong with the proxy setting, if anything; for the
// session's start, so that a bad setting shows before the first poll.
void CheckEnvironment();

// Whether the no_proxy list names host, with the port where the entry gives one: "*"; a host
// name itself or as a domain suffix ("example.org" and ".example.org" both name
// "www.example.org"); an address itself, or within a CIDR range ("10.0.0.0/8", "fd00::/8").
// Suffixes are for names: an address is never matched by one.
bool Bypassed(std::string_view noProxy, std::string_view host, std::uint16_t port);

// "[scheme://][user:password@]host[:port][/]"; nullopt for an empty address. The user and
// password may hold any byte but "@", percent-encoded or not.
std::optional<Proxy> Parse(std::string_view address);

}  // namespace zephra::platform::http_proxy
