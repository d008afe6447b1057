// Promises of the HTTP layer that the tests of both backends check alike; the caller has the
// station behave as each check says.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/http.h"

namespace zephra::test {

struct LateAnswerCase {
    const char* name;
    int delayMs;  // before the station starts its answer
    bool kept;    // false: the exchange ends at its 30 s deadline
};

void PrintTo(const LateAnswerCase& c, std::ostream* out);

// An answer that starts late but inside the deadline is kept; one that would start after it
// never arrives, and the exchange ends at the deadline, not before it. 5 s and 10 s either side
// of the deadline: more than a loaded machine's clocks and threads can lag.
inline constexpr LateAnswerCase kLateAnswers[] = {
    {"after_16_s", 16000, true}, {"after_25_s", 25000, true}, {"after_40_s", 40000, false}};

// One request, under the default deadlines, to a station that holds its answer back c.delayMs.
void ExpectLateAnswer(platform::CHttpConnection& connection, const LateAnswerCase& c);

// To a station that holds its answers back far longer than a second: closing the connection,
// then the session, from another thread ends a running exchange at once.
void ExpectCloseEndsARunningExchange(const std::string& host, std::uint16_t port);

}  // namespace zephra::test
