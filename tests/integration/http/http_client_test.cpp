// What the Linux HTTP client does beyond what the station's own misbehaviours show: answers
// written byte for byte by a server in the test, kept connections the server lets go, the
// proxy taken from the environment, the connect deadline and IPv6.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "poll_request.h"
#include "station_process.h"

namespace zephra::platform {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::kPollFlags;
using test::kPollHeaders;
using test::StationProcess;

int LoopbackListener(int backlog, std::uint16_t& port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(listener, backlog), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// Reads from the socket up to the end of one request head; false when the peer leaves first.
bool ReadRequestHead(int socket) {
    std::string head;
    char c = 0;
    while (!head.ends_with("\r\n\r\n")) {
        pollfd readable{socket, POLLIN, 0};
        if (poll(&readable, 1, 5000) <= 0 || recv(socket, &c, 1, 0) != 1) {
            return false;
        }
        head += c;
    }
    return true;
}

// A server of our own on loopback that answers with exactly the bytes it is given: per
// connection it accepts, one list of answers, one for each request it reads, then the close.
class CannedServer {
  public:
    explicit CannedServer(std::vector<std::vector<std::string>> connections)
        : listener_(LoopbackListener(8, port_)),
          thread_([this, connections] { Serve(connections); }) {}
    ~CannedServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::uint16_t Port() const { return port_; }
    int Accepted() const { return accepted_.load(); }
    // Waits until count answers are sent and each connection has then been closed or gone back
    // to waiting for its next request: what the client meets next is settled.
    bool WaitForAnswers(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return answered_ >= count; });
    }

  private:
    void Serve(const std::vector<std::vector<std::string>>& connections) {
        for (const auto& answers : connections) {
            int peer = -1;
            while (peer < 0 && !stop_) {
                pollfd waiting{listener_, POLLIN, 0};
                if (poll(&waiting, 1, 50) > 0) {
                    peer = accept(listener_, nullptr, nullptr);
                }
            }
            if (peer < 0) {
                return;
            }
            ++accepted_;
            for (std::size_t i = 0; i < answers.size(); ++i) {
                if (!ReadRequestHead(peer)) {
                    break;
                }
                send(peer, answers[i].data(), answers[i].size(), MSG_NOSIGNAL);
                if (i + 1 == answers.size()) {
                    close(peer);
                    peer = -1;
                }
                {
                    std::lock_guard lock(mutex_);
                    ++answered_;
                }
                changed_.notify_all();
            }
            if (peer >= 0) {
                close(peer);
            }
        }
    }

    std::uint16_t port_ = 0;
    int listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    int answered_ = 0;  // guarded by mutex_
    std::thread thread_;
};

// Table-driven tests with no proxy from the machine in the way.
template <typename Case>
class WithoutProxy : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { test::UseNoProxy(); }
    void TearDown() override { test::UseNoProxy(); }
};

struct RawCase {
    const char* name;
    std::string answer;  // then the close
    std::uint32_t status;
    std::string body;
    std::uint32_t error = 0;  // instead of an answer
};

void PrintTo(const RawCase& c, std::ostream* out) {
    *out << c.name;
}

using RawAnswers = WithoutProxy<RawCase>;

TEST_P(RawAnswers, AreReadAsHttpSaysOrRaise) {
    const RawCase& c = GetParam();
    CannedServer server({{c.answer}});
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("127.0.0.1", server.Port());
    if (c.error != 0) {
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
        try {
            request->SendRequest();
            FAIL() << "no exception";
        } catch (const CInternetException& error) {
            EXPECT_EQ(error.m_dwError, c.error) << error.what();
        }
        return;
    }
    std::string body;
    EXPECT_EQ(test::PollRequest(*connection, body), c.status);
    EXPECT_EQ(body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawAnswers,
    ::testing::Values(
        RawCase{"http_1_0_ended_by_the_close", "HTTP/1.0 200 OK\r\n\r\nab\0cd"s, 200, "ab\0cd"s},
        RawCase{"interim_answers_passed_over",
                "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX-A: b\r\n\r\n"
                "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc",
                200, "abc"},
        RawCase{"chunks_with_extensions_and_trailers",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;name=x\r\nab\0\r\n"
                "A\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n"s,
                200,
                "ab\0"
                "0123456789"s},
        RawCase{"lines_ended_by_lf_alone", "HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno", 404,
                "no"},
        RawCase{"status_without_reason", "HTTP/1.1 204\r\n\r\n", 204, ""},
        RawCase{"length_beyond_the_cap",
                "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + std::string(9000, 'x'), 200,
                std::string(kMaxBodyBytes, 'x')},
        RawCase{"closed_without_a_word", "", 0, "", kErrorConnectionAborted},
        RawCase{"cut_inside_the_head", "HTTP/1.1 200 OK\r\nContent-Le", 0, "",
                kErrorConnectionAborted},
        RawCase{"cut_inside_a_chunk",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", 0, "",
                kErrorConnectionAborted},
        RawCase{"malformed_status", "HTTP/1.1 2x0 OK\r\n\r\n", 0, "", kErrorInvalidServerResponse},
        RawCase{"not_http_1", "HTTP/2 200\r\n\r\n", 0, "", kErrorInvalidServerResponse},
        RawCase{"bad_chunk_size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 0,
                "", kErrorInvalidServerResponse},
        RawCase{"conflicting_lengths",
                "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 0, "",
                kErrorInvalidServerResponse}),
    [](const auto& param) { return std::string(param.param.name); });

const std::string kKeptAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

struct ReuseCase {
    const char* name;
    std::vector<std::vector<std::string>> connections;
    std::uint32_t flags;
};

void PrintTo(const ReuseCase& c, std::ostream* out) {
    *out << c.name;
}

using KeptConnections = WithoutProxy<ReuseCase>;

// Two polls in a row: the second gets its answer on a second connection, whether the server let
// the first go before the poll, took the request and closed, or the poll asked for a new one.
TEST_P(KeptConnections, TheSecondRequestGetsItsAnswer) {
    const ReuseCase& c = GetParam();
    CannedServer server(c.connections);
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("127.0.0.1", server.Port());
    for (int poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", c.flags);
        request->SendRequest();
        std::uint32_t status = 0;
        ASSERT_TRUE(request->QueryInfoStatusCode(status));
        EXPECT_EQ(status, 200u);
        // The server's close, where it lets the connection go, is done before the next poll.
        ASSERT_TRUE(server.WaitForAnswers(poll));
    }
    EXPECT_EQ(server.Accepted(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptConnections,
    ::testing::Values(
        ReuseCase{"let_go_before_the_poll", {{kKeptAnswer}, {kKeptAnswer}}, kPollFlags},
        ReuseCase{"closed_on_the_request", {{kKeptAnswer, ""}, {kKeptAnswer}}, kPollFlags},
        ReuseCase{"a_new_connection_asked_for",
                  {{kKeptAnswer, kKeptAnswer}, {kKeptAnswer}},
                  kPollFlags & ~kInternetFlagExistingConnect}),
    [](const auto& param) { return std::string(param.param.name); });

constexpr std::uint32_t kFollowFlags = kPollFlags & ~kInternetFlagNoAutoRedirect;

// Without kInternetFlagNoAutoRedirect a redirect is followed on the same connection, to
// another server too, but not round and round for ever.
TEST(HttpRedirects, AreFollowedWhereTheRequestAllowsIt) {
    test::UseNoProxy();
    // A folder for each station: each names its log after its own address, which the second
    // may share with the first.
    test::TempFolder folder, loopFolder;
    CInternetSession session("Zephra");
    {
        StationProcess station(folder.Path(), {"--redirect", "--speed", "9"});
        auto connection = session.GetHttpConnection("127.0.0.1", station.Port());
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kFollowFlags);
        request->SendRequest();
        std::uint32_t status = 0;
        ASSERT_TRUE(request->QueryInfoStatusCode(status));
        EXPECT_EQ(status, 200u);
        const auto requests = station.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].requestLine, "GET /WX/moved/livedata.txt HTTP/1.1");
        EXPECT_EQ(requests[0].connection, requests[1].connection);
    }
    {
        CannedServer elsewhere({{kKeptAnswer}});
        CannedServer first(
            {{"HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:" +
              std::to_string(elsewhere.Port()) + "/WX/livedata.txt\r\nContent-Length: 0\r\n\r\n"}});
        auto connection = session.GetHttpConnection("127.0.0.1", first.Port());
        std::string body;
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kFollowFlags);
        request->SendRequest();
        std::uint32_t status = 0;
        ASSERT_TRUE(request->QueryInfoStatusCode(status));
        EXPECT_EQ(status, 200u);
        EXPECT_EQ(elsewhere.Accepted(), 1);
    }
    {
        StationProcess station(loopFolder.Path(), {"--redirect-loop"});
        auto connection = session.GetHttpConnection("127.0.0.1", station.Port());
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kFollowFlags);
        EXPECT_THROW(request->SendRequest(), CInternetException);
        EXPECT_EQ(station.Requests().size(), 31u);
    }
}

struct ProxyCase {
    const char* name;
    std::vector<std::pair<const char*, std::string>> environment;  // "{proxy}": its port,
                                                                   // "{server}": the server's
    std::string host;
    std::uint32_t access;
    bool proxied;
    std::uint32_t error = 0;  // of a direct request the host name cannot reach
};

void PrintTo(const ProxyCase& c, std::ostream* out) {
    *out << c.name;
}

class Proxies : public WithoutProxy<ProxyCase> {
  protected:
    test::TempFolder folder_;
};

std::string WithPorts(std::string text, std::uint16_t proxy, std::uint16_t server) {
    for (const auto& [mark, port] : {std::pair{"{proxy}", proxy}, std::pair{"{server}", server}}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, std::string_view(mark).size(), std::to_string(port));
        }
    }
    return text;
}

// A second station stands in for the proxy: it logs the absolute URI it is asked for, and
// answers 404 since it serves no such path.
TEST_P(Proxies, TheEnvironmentDecidesTheWay) {
    const ProxyCase& c = GetParam();
    StationProcess proxy(folder_.Path(), {});
    StationProcess server(folder_.Path(), {"--speed", "9"});
    for (const auto& [name, value] : c.environment) {
        setenv(name, WithPorts(value, proxy.Port(), server.Port()).c_str(), 1);
    }
    CInternetSession session("Zephra", 1, c.access);
    auto connection = session.GetHttpConnection(c.host, server.Port());
    auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    request->AddRequestHeaders(kPollHeaders, kHttpAddReqFlagAddIfNew);
    std::uint32_t status = 0;
    try {
        request->SendRequest();
        request->QueryInfoStatusCode(status);
    } catch (const CInternetException& error) {
        EXPECT_EQ(error.m_dwError, c.error) << error.what();
    }
    const std::string hostPort = c.host + ":" + std::to_string(server.Port());
    if (c.proxied) {
        EXPECT_EQ(status, 404u);
        const auto asked = proxy.Requests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].requestLine, "GET http://" + hostPort + "/WX/livedata.txt HTTP/1.1");
        EXPECT_EQ(test::HeaderValue(asked[0], "Host"), hostPort);
        EXPECT_TRUE(server.Requests().empty());
    } else {
        EXPECT_TRUE(proxy.Requests().empty());
        EXPECT_EQ(server.Requests().size(), c.error == 0 ? 1u : 0u);
        EXPECT_EQ(status, c.error == 0 ? 200u : 0u);
    }
}

const auto kViaProxy = std::pair{"http_proxy", std::string("http://127.0.0.1:{proxy}/")};

INSTANTIATE_TEST_SUITE_P(
    Cases, Proxies,
    ::testing::Values(
        ProxyCase{"http_proxy", {kViaProxy}, "localhost", kInternetOpenTypePreconfig, true},
        ProxyCase{"upper_case_without_scheme",
                  {{"HTTP_PROXY", "127.0.0.1:{proxy}"}},
                  "localhost",
                  kInternetOpenTypePreconfig,
                  true},
        ProxyCase{"direct_session", {kViaProxy}, "localhost", kInternetOpenTypeDirect, false},
        ProxyCase{"no_proxy_names_the_host",
                  {kViaProxy, {"no_proxy", "example.org, localhost"}},
                  "localhost",
                  kInternetOpenTypePreconfig,
                  false},
        ProxyCase{"no_proxy_star",
                  {kViaProxy, {"NO_PROXY", "*"}},
                  "127.0.0.1",
                  kInternetOpenTypePreconfig,
                  false},
        ProxyCase{"no_proxy_suffix_only_at_a_dot",
                  {kViaProxy, {"no_proxy", "host"}},
                  "localhost",
                  kInternetOpenTypePreconfig,
                  true},
        ProxyCase{"no_proxy_domain",
                  {kViaProxy, {"no_proxy", ".zephra.test"}},
                  "station.zephra.test",
                  kInternetOpenTypePreconfig,
                  false,
                  kErrorNameNotResolved},
        ProxyCase{"no_proxy_for_another_port",
                  {kViaProxy, {"no_proxy", "localhost:1"}},
                  "localhost",
                  kInternetOpenTypePreconfig,
                  true},
        ProxyCase{"no_proxy_for_this_port",
                  {kViaProxy, {"no_proxy", "127.0.0.1:{server}"}},
                  "127.0.0.1",
                  kInternetOpenTypePreconfig,
                  false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Proxies, ACredentialInTheProxyAddressIsSentToTheProxy) {
    StationProcess proxy(folder_.Path(), {});
    setenv("http_proxy", ("http://user:pa%20ss@127.0.0.1:" + std::to_string(proxy.Port())).c_str(),
           1);
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("localhost", 8470);
    std::string body;
    EXPECT_EQ(test::PollRequest(*connection, body), 404u);
    const auto asked = proxy.Requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(test::HeaderValue(asked[0], "Proxy-Authorization"), "Basic dXNlcjpwYSBzcw==");
}

// A listener whose queue is full takes no more connections: a connect to it hangs.
TEST(HttpConnect, AHangingConnectEndsWithCloseOrTheConnectDeadline) {
    test::UseNoProxy();
    std::uint16_t port = 0;
    const int listener = LoopbackListener(0, port);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(100ms);
    for (const bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "closed" : "deadline");
        InternetTimeouts deadline;
        deadline.connect = 1s;
        CInternetSession session("Zephra", 1, kInternetOpenTypeDirect, deadline);
        auto connection = session.GetHttpConnection("127.0.0.1", port);
        auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
        std::thread closer([&] {
            if (closeIt) {
                std::this_thread::sleep_for(150ms);
                connection->Close();
            }
        });
        const auto start = std::chrono::steady_clock::now();
        std::uint32_t error = 0;
        try {
            request->SendRequest();
        } catch (const CInternetException& e) {
            error = e.m_dwError;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        closer.join();
        EXPECT_EQ(error, closeIt ? kErrorOperationCancelled : kErrorTimeout);
        EXPECT_LT(took, closeIt ? 900ms : 2500ms);
        if (!closeIt) {
            EXPECT_GE(took, deadline.connect);
        }
    }
    for (const int filler : fillers) {
        close(filler);
    }
    close(listener);
}

TEST(HttpIpv6, TheServerIsReachedByItsAddressAndNamedInBrackets) {
    test::UseNoProxy();
    test::TempFolder folder;
    StationProcess station(folder.Path(), {"--host", "::1", "--speed", "9"});
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("::1", station.Port());
    std::string body;
    EXPECT_EQ(test::PollRequest(*connection, body), 200u);
    EXPECT_NE(body.find("Current=9"), std::string::npos);
    const auto requests = station.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(test::HeaderValue(requests[0], "Host"), "[::1]:" + std::to_string(station.Port()));
}

}  // namespace
}  // namespace zephra::platform
