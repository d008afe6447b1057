#include "platform/posix/http_wire.h"

#include <algorithm>

#include "core/text_scan.h"
#include "platform/http.h"

namespace zephra::platform::http_wire {
namespace {

// Far beyond any real head, the interim answers before it included: only a server that never
// ends its head gets here, and the deadline usually ends that first.
constexpr std::size_t kMaxHeadBytes = 1 << 20;
constexpr std::size_t kMaxLineBytes = 64 * 1024;

[[noreturn]] void Invalid(const std::string& why) {
    throw CInternetException(kErrorInvalidServerResponse, "invalid answer: " + why);
}

// Whether the comma-separated list of tokens holds token.
bool HasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (EqualIgnoringAsciiCase(TrimBlanks(list.substr(0, comma), IsSpaceOrTab), token)) {
            return true;
        }
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return false;
}

bool ParseDecimal(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

}  // namespace

std::string Target::HostPort() const {
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port == 80 ? name : name + ":" + std::to_string(port);
}

Target Locate(const Target& from, std::string_view location) {
    location = TrimBlanks(location.substr(0, location.find('#')), IsSpaceOrTab);
    Target to = from;
    const std::size_t scheme = location.find("://");
    const bool schemeRelative = location.starts_with("//");
    const bool absolute = scheme != std::string_view::npos && location.find('/') > scheme;
    if (absolute && !EqualIgnoringAsciiCase(location.substr(0, scheme), "http")) {
        throw CInternetException(kErrorUnrecognizedScheme,
                                 "a redirect to " + std::string(location.substr(0, 80)));
    }
    if (schemeRelative || absolute) {
        location.remove_prefix(schemeRelative ? 2 : scheme + 3);
        const std::size_t slash = location.find_first_of("/?");
        std::string_view authority = location.substr(0, slash);
        authority = authority.substr(authority.rfind('@') + 1);  // npos + 1 is 0
        std::string_view host = authority;
        std::string_view port;
        if (authority.starts_with('[')) {
            const std::size_t close = authority.find(']');
            host = authority.substr(1, close == authority.npos ? authority.npos : close - 1);
            port = close == authority.npos ? std::string_view{} : authority.substr(close + 1);
        } else if (const std::size_t colon = authority.find(':'); colon != authority.npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon);
        }
        std::uint64_t number = 80;
        if (!port.empty() && (!port.starts_with(':') ||
                              (port.size() > 1 && !ParseDecimal(port.substr(1), number)))) {
            number = 0;
        }
        if (host.empty() || number == 0 || number > 65535) {
            throw CInternetException(kErrorInvalidUrl,
                                     "a redirect to " + std::string(location.substr(0, 80)));
        }
        to.host = host;
        to.port = static_cast<std::uint16_t>(number);
        to.path = slash == std::string_view::npos ? "/" : std::string(location.substr(slash));
        if (to.path.starts_with('?')) {
            to.path.insert(0, "/");
        }
    } else if (location.starts_with('/')) {
        to.path = location;
    } else {
        // Beside the object asked for.
        const std::string_view base = std::string_view(from.path).substr(0, from.path.find('?'));
        to.path = std::string(base.substr(0, base.rfind('/') + 1)) + std::string(location);
    }
    return to;
}

std::string RequestBytes(const RequestHead& head) {
    const auto has = [&](std::string_view name) {
        return std::any_of(head.headers.begin(), head.headers.end(), [&](const auto& header) {
            return EqualIgnoringAsciiCase(header.first, name);
        });
    };
    std::string bytes = "GET " + head.target + " HTTP/1.1\r\n";
    if (!has("Host")) {
        bytes += "Host: " + head.hostPort + "\r\n";
    }
    if (!head.proxyAuthorization.empty() && !has("Proxy-Authorization")) {
        bytes += "Proxy-Authorization: " + head.proxyAuthorization + "\r\n";
    }
    if (!head.agent.empty() && !has("User-Agent")) {
        bytes += "User-Agent: " + head.agent + "\r\n";
    }
    if (!has("Accept")) {
        bytes += "Accept: */*\r\n";
    }
    for (const auto& [name, value] : head.headers) {
        bytes += value.empty() ? name + ":\r\n" : name + ": " + value + "\r\n";
    }
    bytes += "\r\n";
    return bytes;
}

bool AnswerReader::Feed(std::string_view bytes) {
    while (!bytes.empty() && !done_ && !cut_) {
        seenAny_ = true;
        if (stage_ == Stage::body || stage_ == Stage::chunkData) {
            std::size_t take = bytes.size();
            if (hasLength_ || stage_ == Stage::chunkData) {
                take = static_cast<std::size_t>(std::min<std::uint64_t>(take, remaining_));
                remaining_ -= take;
            }
            Keep(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (remaining_ == 0 && stage_ == Stage::chunkData) {
                stage_ = Stage::chunkEnd;
            } else if (remaining_ == 0 && hasLength_) {
                done_ = true;
            }
            if (body_.size() >= maxBody_ && !done_) {
                cut_ = true;  // the rest is not wanted
            }
            continue;
        }
        // A line of the head, of a chunk's size or of the trailers.
        const std::size_t end = bytes.find('\n');
        const std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
        line_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        headBytes_ += take;
        if (stage_ == Stage::statusLine) {
            const std::string_view prefix = "HTTP/";
            const std::size_t n = std::min(prefix.size(), line_.size());
            if (std::string_view(line_).substr(0, n) != prefix.substr(0, n)) {
                throw CInternetException(kErrorUnrecognizedScheme,
                                         "the answer has no status line (HTTP/0.9)");
            }
        }
        if (line_.size() > kMaxLineBytes || headBytes_ > kMaxHeadBytes) {
            Invalid("a head without end");
        }
        if (end == std::string_view::npos) {
            continue;
        }
        std::string_view line(line_);
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        switch (stage_) {
            case Stage::statusLine:
            case Stage::headers:
                HeadLine(line);
                break;
            case Stage::chunkSize:
                ChunkSizeLine(line);
                break;
            case Stage::chunkEnd:
                if (!line.empty()) {
                    Invalid("a chunk longer than its size");
                }
                stage_ = Stage::chunkSize;
                break;
            case Stage::trailers:
                done_ = line.empty();
                break;
            default:
                break;
        }
        line_.clear();
    }
    extra_ = extra_ || (done_ && !bytes.empty());
    return done_ || cut_;
}

bool AnswerReader::Closed() {
    if (stage_ == Stage::body && !hasLength_ && !done_) {
        done_ = true;
        keepAlive_ = false;
    }
    return done_ || cut_;
}

void AnswerReader::HeadLine(std::string_view line) {
    if (stage_ == Stage::statusLine) {
        // "HTTP/1.1 200 OK"; the reason may be missing.
        const bool shaped = line.size() >= 12 && line.substr(0, 7) == "HTTP/1." &&
                            IsAsciiDigit(line[7]) && line[8] == ' ' &&
                            (line.size() == 12 || line[12] == ' ');
        std::uint64_t status = 0;
        if (!shaped || !ParseDecimal(line.substr(9, 3), status) || status < 100) {
            Invalid("status line \"" + std::string(line.substr(0, 80)) + "\"");
        }
        status_ = static_cast<std::uint32_t>(status);
        http10_ = line[7] == '0';
        stage_ = Stage::headers;
        return;
    }
    if (line.empty()) {
        EndOfHead();
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t') {
        return;  // folded or broken lines name nothing we act on
    }
    const std::string_view name = TrimBlanks(line.substr(0, colon), IsSpaceOrTab);
    const std::string_view value = TrimBlanks(line.substr(colon + 1), IsSpaceOrTab);
    if (EqualIgnoringAsciiCase(name, "Content-Length")) {
        std::uint64_t length = 0;
        if (!ParseDecimal(value, length) || (hasLength_ && length != remaining_)) {
            Invalid("Content-Length \"" + std::string(value.substr(0, 40)) + "\"");
        }
        hasLength_ = true;
        remaining_ = length;
    } else if (EqualIgnoringAsciiCase(name, "Transfer-Encoding")) {
        chunked_ = HasToken(value, "chunked");
    } else if (EqualIgnoringAsciiCase(name, "Location")) {
        location_ = value;
    } else if (EqualIgnoringAsciiCase(name, "Connection")) {
        if (HasToken(value, "close")) {
            keepAlive_ = false;
            connectionSaid_ = true;
        } else if (HasToken(value, "keep-alive")) {
            keepAlive_ = true;
            connectionSaid_ = true;
        }
    }
}

void AnswerReader::EndOfHead() {
    if (status_ < 200) {
        // An interim answer: the real one follows on the same connection. Its bytes count
        // toward the head's limit, or a server could send interim answers for ever.
        stage_ = Stage::statusLine;
        hasLength_ = chunked_ = connectionSaid_ = false;
        location_.clear();
        keepAlive_ = true;
        remaining_ = 0;
        return;
    }
    headBytes_ = 0;
    if (http10_ && !connectionSaid_) {
        keepAlive_ = false;
    }
    if (status_ == 204 || status_ == 304) {
        done_ = true;
    } else if (chunked_) {
        hasLength_ = false;
        stage_ = Stage::chunkSize;
    } else if (hasLength_) {
        stage_ = Stage::body;
        done_ = remaining_ == 0;
    } else {
        stage_ = Stage::body;  // ends with the close
        keepAlive_ = false;
    }
}

void AnswerReader::ChunkSizeLine(std::string_view line) {
    const std::string_view digits = TrimBlanks(line.substr(0, line.find(';')), IsSpaceOrTab);
    if (digits.empty() || digits.size() > 15) {
        Invalid("chunk size \"" + std::string(line.substr(0, 40)) + "\"");
    }
    std::uint64_t size = 0;
    for (const char c : digits) {
        const int digit = IsAsciiDigit(c)          ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) {
            Invalid("chunk size \"" + std::string(line.substr(0, 40)) + "\"");
        }
        size = size * 16 + static_cast<std::uint64_t>(digit);
    }
    remaining_ = size;
    stage_ = size == 0 ? Stage::trailers : Stage::chunkData;
}

void AnswerReader::Keep(std::string_view bytes) {
    const std::size_t room = maxBody_ - std::min(maxBody_, body_.size());
    body_.append(bytes.substr(0, std::min(room, bytes.size())));
}

}  // namespace zephra::platform::http_wire
