#include "platform/posix/http_proxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/http.h"
#include "platform/posix/http_wire.h"

namespace zephra::platform::http_proxy {
namespace {

const char* FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const char* value = std::getenv(name); value != nullptr) {
            return value;
        }
    }
    return nullptr;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 address has no port.
// Returns false for a port that is not a number.
bool SplitHostPort(std::string_view text, std::string_view& host, std::optional<long>& port) {
    std::string_view rest;
    if (text.starts_with('[')) {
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
    if (!rest.starts_with(':') || rest.size() < 2 || rest.size() > 6) {
        return false;
    }
    long value = 0;
    for (const char c : rest.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    port = value;
    return value <= 65535;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [&](std::size_t at) {
            return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]));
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

}  // namespace

std::optional<Proxy> Parse(std::string_view address) {
    address = Trim(address);
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos) {
        if (!http_wire::SameName(address.substr(0, scheme), "http")) {
            throw CInternetException(kErrorUnrecognizedScheme,
                                     "a proxy we cannot speak to: " + std::string(address));
        }
        address.remove_prefix(scheme + 3);
    }
    address = address.substr(0, address.find('/'));
    Proxy proxy;
    if (const std::size_t at = address.rfind('@'); at != std::string_view::npos) {
        proxy.authorization = "Basic " + Base64(PercentDecoded(address.substr(0, at)));
        address.remove_prefix(at + 1);
    }
    std::string_view host;
    std::optional<long> port;
    if (!SplitHostPort(address, host, port)) {
        throw CInternetException(kErrorInvalidUrl,
                                 "a proxy with a bad port: " + std::string(address));
    }
    if (host.empty()) {
        return std::nullopt;
    }
    proxy.host = host;
    proxy.port = static_cast<std::uint16_t>(port.value_or(1080));
    return proxy;
}

bool Bypassed(std::string_view noProxy, std::string_view host, std::uint16_t port) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return out;
    };
    const std::string name = lower(host);
    while (!noProxy.empty()) {
        const std::size_t end = noProxy.find_first_of(", ");
        const std::string_view entry = Trim(noProxy.substr(0, end));
        noProxy = end == std::string_view::npos ? std::string_view{} : noProxy.substr(end + 1);
        if (entry == "*") {
            return true;
        }
        std::string_view entryHost;
        std::optional<long> entryPort;
        if (entry.empty() || !SplitHostPort(entry, entryHost, entryPort) ||
            (entryPort && *entryPort != port)) {
            continue;
        }
        while (entryHost.starts_with('.')) {
            entryHost.remove_prefix(1);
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
    const char* address = FirstSet({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
    if (address == nullptr) {
        return std::nullopt;
    }
    if (const char* noProxy = FirstSet({"no_proxy", "NO_PROXY"});
        noProxy != nullptr && Bypassed(noProxy, host, port)) {
        return std::nullopt;
    }
    return Parse(address);
}

}  // namespace zephra::platform::http_proxy
