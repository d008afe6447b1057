// The Linux HTTP client against real servers from Debian, as real_servers_run starts them:
// nginx straight, through tinyproxy as http_proxy, and through microsocks as a socks5h
// all_proxy with its login.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/http.h"
#include "poll_request.h"
#include "real_server_checks.h"
#include "station_process.h"

namespace zephra::platform {
namespace {

struct Route {
    const char* name;
    const char* variable;  // the proxy setting, or null: straight to the server
    const char* scheme;
    bool viaSocks;
};

void PrintTo(const Route& route, std::ostream* out) {
    *out << route.name;
}

constexpr Route kRoutes[] = {{"straight", nullptr, nullptr, false},
                             {"through_tinyproxy", "http_proxy", "http://", false},
                             {"through_microsocks", "all_proxy", "socks5h://", true}};

class RealServers : public ::testing::Test {
  protected:
    void Use(const Route& route) {
        const auto servers = test::RealServersFromEnvironment();
        if (!servers) {
            GTEST_FAIL() << "run me through tests/integration/http/real_servers_run";
        }
        servers_ = *servers;
        test::UseNoProxy();
        if (route.variable != nullptr) {
            const std::uint16_t port = route.viaSocks ? servers_.socks : servers_.proxy;
            const std::string login = route.viaSocks ? servers_.socksLogin + "@" : "";
            setenv(
                route.variable,
                (std::string(route.scheme) + login + "127.0.0.1:" + std::to_string(port)).c_str(),
                1);
        }
    }
    void TearDown() override { test::UseNoProxy(); }

    test::RealServers servers_;
};

class RealAnswers : public RealServers,
                    public ::testing::WithParamInterface<std::tuple<Route, test::RealCase>> {};

TEST_P(RealAnswers, AreTheServersOwn) {
    Use(std::get<0>(GetParam()));
    const Route& route = std::get<0>(GetParam());
    test::ExpectRealAnswer(servers_, std::get<1>(GetParam()),
                           route.variable != nullptr && !route.viaSocks);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealAnswers,
                         ::testing::Combine(::testing::ValuesIn(kRoutes),
                                            ::testing::ValuesIn(test::kRealAnswers)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param).name;
                         });

class RealKeptConnections : public RealServers, public ::testing::WithParamInterface<Route> {};

// tinyproxy opens a connection of its own to the server for each request; microsocks relays
// the one connection it was asked for.
TEST_P(RealKeptConnections, CarryThreePolls) {
    Use(GetParam());
    const Route& route = GetParam();
    test::ExpectThreePollsOnOneConnection(servers_, route.variable == nullptr || route.viaSocks,
                                          route.variable != nullptr && !route.viaSocks);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealKeptConnections, ::testing::ValuesIn(kRoutes),
                         [](const auto& param) { return std::string(param.param.name); });

// The SOCKS proxy is on the way: without its login, nothing reaches the server.
TEST_F(RealServers, MicrosocksRefusesAWrongLogin) {
    Use(kRoutes[0]);
    setenv("all_proxy",
           ("socks5h://sailor:wrong@127.0.0.1:" + std::to_string(servers_.socks)).c_str(), 1);
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("127.0.0.1", servers_.server);
    auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", test::kPollFlags);
    try {
        request->SendRequest();
        FAIL() << "no exception";
    } catch (const CInternetException& error) {
        EXPECT_EQ(error.m_dwError, kErrorCannotConnect) << error.what();
        EXPECT_EQ(std::string(error.what()).find("wrong"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace zephra::platform
