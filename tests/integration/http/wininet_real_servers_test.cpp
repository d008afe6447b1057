// WinINet under Wine against real servers from Debian, as real_servers_run starts them: nginx
// straight, and through tinyproxy set as the system's proxy (the Internet Settings of the
// user's registry, which WinINet reads when a session opens).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>

#include "platform/win_types.h"
#include "real_server_checks.h"

namespace zephra::platform {
namespace {

constexpr char kInternetSettings[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

struct Route {
    const char* name;
    bool viaProxy;
};

void PrintTo(const Route& route, std::ostream* out) {
    *out << route.name;
}

constexpr Route kRoutes[] = {{"straight", false}, {"through_tinyproxy", true}};

// The system's proxy setting, as the control panel writes it.
void UseSystemProxy(const std::string& server) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD enable = server.empty() ? 0 : 1;
    RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                   sizeof enable);
    RegSetValueExA(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                   static_cast<DWORD>(server.size() + 1));
    RegCloseKey(key);
}

class RealServers : public ::testing::Test {
  protected:
    void Use(const Route& route) {
        const auto servers = test::RealServersFromEnvironment();
        if (!servers) {
            GTEST_FAIL() << "run me through tests/integration/http/real_servers_run --wine";
        }
        servers_ = *servers;
        UseSystemProxy(route.viaProxy ? "http=127.0.0.1:" + std::to_string(servers_.proxy) : "");
    }
    void TearDown() override { UseSystemProxy(""); }

    test::RealServers servers_;
};

class RealAnswers : public RealServers,
                    public ::testing::WithParamInterface<std::tuple<Route, test::RealCase>> {};

TEST_P(RealAnswers, AreTheServersOwn) {
    const Route& route = std::get<0>(GetParam());
    Use(route);
    test::ExpectRealAnswer(servers_, std::get<1>(GetParam()), route.viaProxy);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealAnswers,
                         ::testing::Combine(::testing::ValuesIn(kRoutes),
                                            ::testing::ValuesIn(test::kRealAnswers)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param).name;
                         });

class RealKeptConnections : public RealServers, public ::testing::WithParamInterface<Route> {};

TEST_P(RealKeptConnections, CarryThreePolls) {
    Use(GetParam());
    // tinyproxy closes each connection just after its answer. Wine's WinINet, sending the next
    // request in the moment before that close arrives, once waited out the whole deadline on
    // the dead connection; polls minutes apart never meet that moment, so these wait a little.
    using std::chrono_literals::operator""ms;
    test::ExpectThreePollsOnOneConnection(servers_, !GetParam().viaProxy, GetParam().viaProxy,
                                          GetParam().viaProxy ? 300ms : 0ms);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealKeptConnections, ::testing::ValuesIn(kRoutes),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zephra::platform
