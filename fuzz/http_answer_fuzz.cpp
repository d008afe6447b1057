// Any bytes a server sends, read by the Linux HTTP client's answer reader, whole and cut into
// pieces as a socket may deliver them. Each result is checked against the reader's rules: the
// same answer however the bytes are split, the body never longer than its cap, a finished
// answer with a final status, and nothing changed by bytes after its end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/http.h"
#include "platform/posix/http_wire.h"

namespace zephra::platform::http_wire {
namespace {

using fuzz::Check;

// What the client makes of a stream of bytes, then the close.
struct Outcome {
    std::optional<std::uint32_t> error;  // the CInternetException's number, if one was raised
    bool finished = false;               // a Feed said the answer was complete or cut
    bool endedByClose = false;           // not finished by the bytes, but by the close
    std::uint32_t status = 0;
    std::string body;
    std::string location;

    bool operator==(const Outcome&) const = default;
};

Outcome Read(std::string_view bytes, std::size_t maxBody, const std::vector<std::size_t>& pieces) {
    AnswerReader reader(maxBody);
    Outcome outcome;
    try {
        std::size_t at = 0;
        for (std::size_t i = 0; at < bytes.size(); ++i) {
            const std::size_t size = i < pieces.size() ? pieces[i] : bytes.size() - at;
            const std::string_view piece = bytes.substr(at, size);
            at += piece.size();
            if (outcome.finished) {
                // The client stops reading here; were it to read on, nothing may change.
                const std::uint32_t status = reader.Status();
                const std::string body = reader.Body();
                Check(reader.Feed(piece), "a finished answer stays finished");
                Check(reader.Status() == status && reader.Body() == body,
                      "bytes after the end of an answer change nothing of it");
                continue;
            }
            outcome.finished = reader.Feed(piece);
            Check(reader.Body().size() <= maxBody, "the body is never longer than its cap");
        }
        if (!outcome.finished) {
            outcome.endedByClose = reader.Closed();
        }
    } catch (const CInternetException& error) {
        outcome.error = error.m_dwError;
        Check(error.m_dwError == kErrorInvalidServerResponse ||
                  error.m_dwError == kErrorUnrecognizedScheme,
              "the reader raises only its two errors");
        return outcome;
    }
    Check(reader.Body().size() <= maxBody, "the body is never longer than its cap");
    if (outcome.finished || outcome.endedByClose) {
        Check(reader.Status() >= 200 && reader.Status() <= 999,
              "a finished answer has a final status");
        Check(reader.StartedAnswer(), "a finished answer began");
    }
    if (reader.Reusable()) {
        Check(outcome.finished && !outcome.endedByClose,
              "only an answer ended by its own bytes leaves the connection for the next");
    }
    outcome.status = outcome.finished || outcome.endedByClose ? reader.Status() : 0;
    outcome.body = reader.Body();
    outcome.location = reader.Location();
    return outcome;
}

// A small generator of piece sizes, from a seed, so that the answer's bytes stay as they are.
std::vector<std::size_t> Pieces(std::uint32_t seed, std::size_t total, std::size_t largest) {
    std::vector<std::size_t> pieces;
    std::size_t sum = 0;
    while (sum < total) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t size = 1 + (seed >> 16) % largest;
        pieces.push_back(size);
        sum += size;
    }
    return pieces;
}

}  // namespace
}  // namespace zephra::platform::http_wire

// The last five bytes choose the cap and the cuts; the rest is what the server sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zephra::platform;
    using namespace zephra::platform::http_wire;
    if (size < 5) {
        return 0;
    }
    const std::uint8_t* choice = data + size - 5;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size - 5);
    // Mostly the program's own cap; a small one now and then, to reach the cut often.
    const std::size_t maxBody = choice[0] < 192 ? kMaxBodyBytes : choice[0] % 64;
    const std::uint32_t seed = static_cast<std::uint32_t>(choice[1]) |
                               static_cast<std::uint32_t>(choice[2]) << 8 |
                               static_cast<std::uint32_t>(choice[3]) << 16;
    const std::size_t largest = 1 + choice[4] % 32;

    const Outcome whole = Read(bytes, maxBody, {});
    const Outcome split = Read(bytes, maxBody, Pieces(seed, bytes.size(), largest));
    const Outcome bytewise = Read(bytes, maxBody, std::vector<std::size_t>(bytes.size(), 1));
    zephra::fuzz::Check(whole == split && whole == bytewise,
                        "the same answer however the bytes are split");
    return 0;
}
