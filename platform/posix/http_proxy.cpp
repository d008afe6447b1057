/*
 * Decides whether a request goes through a proxy and takes the proxy's address apart.
 * FromEnvironment reads the variables afresh at each call, asks Bypassed about the host and port,
 * and then hands the address to Parse, which cuts off scheme, login, path and port in that order.
 * CheckEnvironment runs the same parse but swallows a failure that FromEnvironment passes on to
 * its caller. Both report through TellOnce, whose atomic flag is the one piece of state kept
 * between calls.
 */
#include "platform/posix/http_proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text_scan.h"
#include "platform/http.h"

namespace zephra::platform::http_proxy {
namespace {

// The first of the variables that is set, and its name.
const char* FirstSet(std::initializer_list<const char*> names, const char** which = nullptr) {
    // A variable set to an empty string counts as set: it ends the search, so an empty http_proxy
    // hides all_proxy, and Parse then gives no proxy.
    for (const char* name : names) {
        if (const char* value = std::getenv(name); value != nullptr) {
            if (which != nullptr) {
                *which = name;
            }
            return value;
        }
    }
    return nullptr;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 address has no port.
// Returns false for a port that is not a number.
bool SplitHostPort(std::string_view text, std::string_view& host, std::optional<long>& port) {
    std::string_view rest;
    if (text.starts_with('[')) {
        // For "[::1]:3128" close is 4, so host becomes the 3 characters "::1" and rest is ":3128".
        // Without a closing bracket all after the "[" is taken as host and there is no port.
        const std::size_t close = text.find(']');
        host = text.substr(1, close == std::string_view::npos ? text.npos : close - 1);
        rest = close == std::string_view::npos ? std::string_view{} : text.substr(close + 1);
    } else if (const std::size_t colon = text.find(':');
               colon != std::string_view::npos && text.find(':', colon + 1) == text.npos) {
        host = text.substr(0, colon);
        rest = text.substr(colon);
    } else {
        host = text;
    }
    port.reset();
    if (rest.empty()) {
        return true;
    }
    // At most a colon and five digits: value stays at or below 99999, and the range test at the
    // end turns away 65536 and up. A colon with nothing behind it is refused.
    if (!rest.starts_with(':') || rest.size() < 2 || rest.size() > 6) {
        return false;
    }
    long value = 0;
    for (const char c : rest.substr(1)) {
        if (!IsAsciiDigit(c)) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    port = value;
    return value <= 65535;
}

// Turns each "%" followed by two hex digits into one byte and keeps all else as it stands: "p%40q"
// gives "p@q", while "50%" and "%zz" stay unchanged. The digits are tested first, so stoi has no
// reason to throw.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [&](std::size_t at) {
            return at < text.size() && IsAsciiHexDigit(text[at]);
        };
        if (text[i] == '%' && hex(i + 1) && hex(i + 2)) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Takes three bytes at a time as a 24-bit group and writes it as four 6-bit digits. A short last
// group is filled with zero bits; its n bytes need n + 1 digits, the rest being "=": "M" (0x4D)
// gives 19 and 16, so "TQ==".
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

// An address in its 16 bytes (an IPv4 one as IPv4-mapped IPv6), so that both compare alike.
struct Address {
    std::array<unsigned char, 16> bytes{};
    bool v4 = false;
};

// Takes numeric addresses without brackets, port or range; the rest gives nullopt. The copy is
// there because inet_pton wants a zero-terminated string.
std::optional<Address> ParseAddress(std::string_view text) {
    if (text.empty() || text.size() > 45) {
        return std::nullopt;
    }
    const std::string zeroEnded(text);
    Address address;
    in_addr v4{};
    if (inet_pton(AF_INET, zeroEnded.c_str(), &v4) == 1) {
        address.v4 = true;
        address.bytes[10] = address.bytes[11] = 0xFF;
        std::memcpy(address.bytes.data() + 12, &v4, 4);
        return address;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, zeroEnded.c_str(), &v6) == 1) {
        std::memcpy(address.bytes.data(), &v6, 16);
        return address;
    }
    return std::nullopt;
}

// Whether the first bits of two addresses agree.
bool SamePrefix(const Address& a, const Address& b, unsigned bits) {
    // For 20 bits two whole bytes are compared, then 4 bits under the mask 0xF0. With 0 bits the
    // loop never runs and any two addresses agree.
    for (unsigned i = 0; i < 16 && bits > 0; ++i, bits = bits >= 8 ? bits - 8 : 0) {
        const unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
        if (((a.bytes[i] ^ b.bytes[i]) & mask) != 0) {
            return false;
        }
    }
    return true;
}

// Whether an entry ("10.0.0.0/8", "::1", "127.0.0.1") names the address: itself, or its range.
// False for an entry that is no address or range.
bool AddressEntryNames(std::string_view entry, const Address& host) {
    const std::size_t slash = entry.find('/');
    const std::optional<Address> base = ParseAddress(entry.substr(0, slash));
    if (!base || base->v4 != host.v4) {
        return false;
    }
    unsigned bits = 128;
    if (slash != std::string_view::npos) {
        const std::string_view length = entry.substr(slash + 1);
        if (length.empty() || length.size() > 3 ||
            length.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        bits = static_cast<unsigned>(std::stoi(std::string(length)));
        if (bits > (base->v4 ? 32u : 128u)) {
            return false;
        }
        bits += base->v4 ? 96u : 0u;  // the mapped prefix
    }
    return SamePrefix(*base, host, bits);
}

// The address as messages show it, without its user and password.
std::string Shown(std::string_view scheme, std::string_view hostPort) {
    return std::string(scheme) + "://" + std::string(hostPort);
}

std::atomic<bool> toldBadSetting{false};

// What is wrong with a proxy setting, said once a run.
void TellOnce(const char* variable, const std::string& why) {
    if (!toldBadSetting.exchange(true)) {
        std::fprintf(stderr,
                     "zephra: %s cannot be used (%s); the polls it applies to fail until it is "
                     "put right\n",
                     variable, why.c_str());
    }
}

}  // namespace

std::optional<Proxy> Parse(std::string_view address) {
    address = TrimBlanks(address);
    if (address.empty()) {
        return std::nullopt;
    }
    Proxy proxy;
    std::string_view scheme = "http";
    if (const std::size_t at = address.find("://"); at != std::string_view::npos) {
        scheme = address.substr(0, at);
        address.remove_prefix(at + 3);
    }
    // The user and password end at the last "@", so that a "/" in them is theirs.
    std::string_view userInfo;
    if (const std::size_t at = address.rfind('@'); at != std::string_view::npos) {
        userInfo = address.substr(0, at);
        address.remove_prefix(at + 1);
    }
    address = address.substr(0, address.find_first_of("/?#"));
    const std::string shown = Shown(scheme, address);
    if (EqualIgnoringAsciiCase(scheme, "http")) {
        proxy.kind = ProxyKind::http;
    } else if (EqualIgnoringAsciiCase(scheme, "socks5")) {
        proxy.kind = ProxyKind::socks5;
    } else if (EqualIgnoringAsciiCase(scheme, "socks5h")) {
        proxy.kind = ProxyKind::socks5h;
    } else {
        throw CInternetException(kErrorUnrecognizedScheme,
                                 "a proxy we cannot speak to (HTTP and SOCKS5 only): " + shown);
    }
    if (!userInfo.empty()) {
        // Split at the first colon and before decoding: a password may hold colons as they are,
        // and a user may hold one as "%3A". With no colon the whole text is the user.
        const std::size_t colon = userInfo.find(':');
        proxy.user = PercentDecoded(userInfo.substr(0, colon));
        proxy.password =
            colon == std::string_view::npos ? "" : PercentDecoded(userInfo.substr(colon + 1));
        if (proxy.kind == ProxyKind::http) {
            proxy.authorization = "Basic " + Base64(proxy.user + ":" + proxy.password);
        }
    }
    std::string_view host;
    std::optional<long> port;
    if (!SplitHostPort(address, host, port)) {
        throw CInternetException(kErrorInvalidUrl, "a proxy with a bad port: " + shown);
    }
    if (host.empty()) {
        throw CInternetException(kErrorInvalidUrl, "a proxy address without a host: " + shown);
    }
    // Measured after decoding, since these are the bytes sent. The SOCKS login gives each length
    // in one byte, and http_socks::Connect narrows the sizes without a test of its own.
    if (proxy.kind != ProxyKind::http && (proxy.user.size() > 255 || proxy.password.size() > 255)) {
        throw CInternetException(
            kErrorInvalidUrl, "a SOCKS proxy's user or password longer than 255 bytes: " + shown);
    }
    proxy.host = host;
    // SplitHostPort has held the port to 65535, so the cast loses nothing. Without a port even an
    // HTTP proxy gets 1080, not 80.
    proxy.port = static_cast<std::uint16_t>(port.value_or(1080));
    proxy.shown = shown;
    return proxy;
}

bool Bypassed(std::string_view noProxy, std::string_view host, std::uint16_t port) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            c = LowerAscii(c);
        }
        return out;
    };
    const std::string name = lower(host);
    const std::optional<Address> address = ParseAddress(host);
    while (!noProxy.empty()) {
        const std::size_t end = noProxy.find_first_of(", \t");
        const std::string_view entry = TrimBlanks(noProxy.substr(0, end));
        // Each pass drops one entry and its separator, so the loop ends. In "a, b" the comma and
        // the blank leave an empty entry between them, skipped below.
        noProxy = end == std::string_view::npos ? std::string_view{} : noProxy.substr(end + 1);
        if (entry == "*") {
            return true;
        }
        if (entry.empty()) {
            continue;
        }
        if (address) {
            // An address is named by an address or a range, never by a suffix.
            if (AddressEntryNames(entry, *address)) {
                return true;
            }
            std::string_view entryHost;
            std::optional<long> entryPort;
            if (SplitHostPort(entry, entryHost, entryPort) && entryPort && *entryPort == port &&
                AddressEntryNames(entryHost, *address)) {
                return true;
            }
            continue;
        }
        std::string_view entryHost;
        std::optional<long> entryPort;
        if (entry.find('/') != std::string_view::npos ||
            !SplitHostPort(entry, entryHost, entryPort) || (entryPort && *entryPort != port)) {
            continue;
        }
        while (entryHost.starts_with('.')) {
            entryHost.remove_prefix(1);
        }
        if (ParseAddress(entryHost)) {
            continue;  // names no name
        }
        const std::string suffix = lower(entryHost);
        if (!suffix.empty() &&
            (name == suffix || (name.size() > suffix.size() && name.ends_with(suffix) &&
                                name[name.size() - suffix.size() - 1] == '.'))) {
            return true;
        }
    }
    return false;
}

std::optional<Proxy> FromEnvironment(std::string_view host, std::uint16_t port) {
    const char* variable = nullptr;
    const char* address =
        FirstSet({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}, &variable);
    if (address == nullptr) {
        return std::nullopt;
    }
    // Asked before the address is parsed, so a bad proxy setting does not fail requests to hosts
    // that bypass it.
    if (const char* noProxy = FirstSet({"no_proxy", "NO_PROXY"});
        noProxy != nullptr && Bypassed(noProxy, host, port)) {
        return std::nullopt;
    }
    try {
        return Parse(address);
    } catch (const CInternetException& error) {
        TellOnce(variable, error.what());
        throw;
    }
}

void CheckEnvironment() {
    const char* variable = nullptr;
    if (const char* address =
            FirstSet({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}, &variable)) {
        try {
            Parse(address);
        } catch (const CInternetException& error) {
            TellOnce(variable, error.what());
        }
    }
}

}  // namespace zephra::platform::http_proxy
