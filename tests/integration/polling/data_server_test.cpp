/*
 * Feeds a table of texts to ParseDataServer and checks which it accepts and how it splits them
 * into host and port.
 */
#include <gtest/gtest.h>

#include "polling/data_server.h"

namespace zephra {
namespace {

TEST(DataServer, HostAndPortFromTheBuildSetting) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        std::uint16_t port;
    };
    // Port 0 stands for no port given, and "host:0" yields it too; 65536 is one more than 16 bits
    // hold.
    for (const Case& c :
         {Case{"127.0.0.1:8470", true, "127.0.0.1", 8470},
          Case{"station.example", true, "station.example", 0},
          Case{"[::1]:8080", true, "::1", 8080}, Case{"[::1]", true, "::1", 0},
          Case{"::1", true, "::1", 0}, Case{"host:0", true, "host", 0}, Case{"", false, "", 0},
          Case{":80", false, "", 0}, Case{"host:", false, "", 0}, Case{"host:65536", false, "", 0},
          Case{"host:8x", false, "", 0}, Case{"[::1]8080", false, "", 0}}) {
        SCOPED_TRACE(c.text);
        const auto server = ParseDataServer(c.text);
        // A mismatch here ends the whole test, leaving later rows unchecked.
        ASSERT_EQ(server.has_value(), c.valid);
        if (server) {
            EXPECT_EQ(server->host, c.host);
            EXPECT_EQ(server->port, c.port);
        }
    }
}

}  // namespace
}  // namespace zephra
