/*
 * Splits a request's header block into trimmed name and value pairs, and keeps a received answer
 * so that its body can be read in pieces. HeldAnswer is filled by Hold, emptied by Forget and read
 * through a position that moves forward with each read. Nothing here locks, so calls on one
 * HeldAnswer must not overlap.
 */
#include "platform/common/http_shared.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/text_scan.h"
#include "platform/http.h"

namespace zephra::platform {

CInternetException::CInternetException(std::uint32_t error, std::string message)
    : m_dwError(error), message_(std::move(message)) {}

namespace http_shared {

// The views passed to take point into the caller's block and are good only as long as its text is.
bool ForEachHeaderLine(std::string_view block, const std::function<void(const HeaderLine&)>& take) {
    if (const auto end = block.find('\0'); end != std::string_view::npos) {
        block = block.substr(0, end);
    }
    bool wellFormed = true;
    while (!block.empty()) {
        const std::size_t lineEnd = block.find('\n');
        std::string_view line = block.substr(0, lineEnd);
        block = lineEnd == std::string_view::npos ? std::string_view{} : block.substr(lineEnd + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (TrimBlanks(line, IsSpaceOrTab).empty()) {
            continue;
        }
        const std::size_t colon = line.find(':');
        const std::string_view name = colon == std::string_view::npos
                                          ? std::string_view{}
                                          : TrimBlanks(line.substr(0, colon), IsSpaceOrTab);
        // A missing colon and an empty name both end here; later lines are still delivered.
        if (name.empty()) {
            wellFormed = false;
            continue;
        }
        // Only the first colon splits, so "Host: a:80" gives the value "a:80".
        take(HeaderLine{line, name, TrimBlanks(line.substr(colon + 1), IsSpaceOrTab)});
    }
    return wellFormed;
}

void HeldAnswer::Hold(std::uint32_t status, std::string body) {
    answered_ = true;
    status_ = status;
    body_ = std::move(body);
    readPosition_ = 0;
}

void HeldAnswer::Forget() {
    answered_ = false;
    status_ = 0;
    body_.clear();
    readPosition_ = 0;
}

bool HeldAnswer::Status(std::uint32_t& status) const {
    if (!answered_) {
        return false;
    }
    status = status_;
    return true;
}

std::string_view HeldAnswer::ReadHeld(std::size_t maxBytes) {
    if (!answered_) {
        throw CInternetException(kErrorIncorrectHandleState, "the request has not been sent");
    }
    // readPosition_ never passes the body's end, so the subtraction cannot wrap. A 10-byte body
    // read 4 at a time gives 4, 4, 2, then 0. The piece points into body_ and is void after the
    // next Hold or Forget.
    const std::size_t count = std::min(maxBytes, body_.size() - readPosition_);
    const std::string_view piece(body_.data() + readPosition_, count);
    readPosition_ += count;
    return piece;
}

std::size_t HeldAnswer::Read(void* buffer, std::size_t maxBytes) {
    const std::string_view piece = ReadHeld(maxBytes);
    // memcpy must not be given a null pointer even for zero bytes, so an empty piece skips it.
    if (!piece.empty()) {
        std::memcpy(buffer, piece.data(), piece.size());
    }
    return piece.size();
}

}  // namespace http_shared
}  // namespace zephra::platform
