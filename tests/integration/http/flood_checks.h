// A server that sends faster than the client reads: interim answers ("HTTP/1.1 100" and short
// header lines) without pause, never the final one. Whichever backend, the exchange ends by its
// deadline, and a Close() from another thread during the flood ends it at once. The caller has
// the station flood for c.floodMs, then close.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace zephra::test {

struct FloodCase {
    const char* name;
    int floodMs;   // how long the station keeps it up: past the deadline, or past the Close()
    bool closeIt;  // Close() the connection from another thread 2 s in
};

void PrintTo(const FloodCase& c, std::ostream* out);

inline constexpr FloodCase kFloods[] = {{"ends_by_the_30_s_deadline", 45000, false},
                                        {"close_ends_it_at_once", 10000, true}};

// One poll's request, under the default deadlines, to the flooding station at host and port.
void ExpectFloodEnds(const std::string& host, std::uint16_t port, const FloodCase& c);

}  // namespace zephra::test
