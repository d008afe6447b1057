// What the HTTP backends share: reading the header block a request is given, and the answer a
// sent request holds for QueryInfoStatusCode and Read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zephra::platform::http_shared {

struct HeaderLine {
    std::string_view line;   // as given, without its line end
    std::string_view name;   // spaces and tabs around it removed
    std::string_view value;  // spaces and tabs around it removed
};

// Calls take for each line of the block, which ends at its end or at a zero byte; lines end in
// CR LF or LF, and blank lines are passed over. A line without a name is passed over too, and
// makes the answer false.
bool ForEachHeaderLine(std::string_view block, const std::function<void(const HeaderLine&)>& take);

class HeldAnswer {
  public:
    void Hold(std::uint32_t status, std::string body);
    void Forget();

    // False until an answer is held.
    bool Status(std::uint32_t& status) const;
    // The next at most maxBytes of the held body, in place; raises
    // CInternetException(kErrorIncorrectHandleState) while no answer is held.
    std::string_view ReadHeld(std::size_t maxBytes);
    // The same, copied into buffer; how many bytes it copied.
    std::size_t Read(void* buffer, std::size_t maxBytes);

  private:
    bool answered_ = false;
    std::uint32_t status_ = 0;
    std::string body_;
    std::size_t readPosition_ = 0;
};

}  // namespace zephra::platform::http_shared
