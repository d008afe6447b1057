// The proxy settings as users know them from other programs: a SOCKS5 proxy in all_proxy
// (socks5h: the proxy looks the name up), a bad setting said once and never polled through
// nothing, no_proxy ranges, and no proxy login in any message.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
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

using test::StationProcess;

int Listener(std::uint16_t& port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(listener, 8), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

bool ReadExactly(int socket, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd readable{socket, POLLIN, 0};
        if (poll(&readable, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t got = recv(socket, bytes, size, 0);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void SendBytes(int socket, const std::string& bytes) {
    send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A SOCKS5 proxy of our own on loopback (RFC 1928, with RFC 1929's login when it is given
// one): it records what each client asked for, connects, and relays until either side closes.
class SocksProxy {
  public:
    explicit SocksProxy(std::string user = "", std::string password = "")
        : user_(std::move(user)),
          password_(std::move(password)),
          listener_(Listener(port_)),
          thread_([this] { Serve(); }) {}
    ~SocksProxy() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::uint16_t Port() const { return port_; }
    // "name localhost 8470" or "address 127.0.0.1 8470", one for each connection asked for;
    // "refused login" for a wrong login.
    std::vector<std::string> Asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    void Note(const std::string& what) {
        std::lock_guard lock(mutex_);
        asked_.push_back(what);
    }

    void Serve() {
        std::vector<std::thread> relays;
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                relays.emplace_back([this, client] { Relay(client); });
            }
        }
        for (std::thread& relay : relays) {
            relay.join();
        }
    }

    void Relay(int client) {
        const int server = Handshake(client);
        if (server >= 0) {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char chunk[4096];
            while (!stop_) {
                if (poll(both, 2, 50) <= 0) {
                    continue;
                }
                const bool fromClient = both[0].revents != 0;
                const ssize_t got = recv(fromClient ? client : server, chunk, sizeof chunk, 0);
                if (got <= 0) {
                    break;
                }
                send(fromClient ? server : client, chunk, static_cast<std::size_t>(got),
                     MSG_NOSIGNAL);
            }
            close(server);
        }
        close(client);
    }

    // The server's socket, or -1 when the client was turned away.
    int Handshake(int client) {
        unsigned char greeting[2];
        if (!ReadExactly(client, greeting, 2) || greeting[0] != 5) {
            return -1;
        }
        std::string methods(greeting[1], '\0');
        if (!ReadExactly(client, methods.data(), methods.size())) {
            return -1;
        }
        const bool login = !user_.empty();
        const char wanted = login ? 2 : 0;
        if (methods.find(wanted) == std::string::npos) {
            SendBytes(client, "\x05\xFF");
            return -1;
        }
        SendBytes(client, std::string{5, wanted});
        if (login) {
            unsigned char version[2];
            std::string user, password;
            unsigned char length = 0;
            const bool read =
                ReadExactly(client, version, 2) &&
                (user.resize(version[1]), ReadExactly(client, user.data(), user.size())) &&
                ReadExactly(client, &length, 1) &&
                (password.resize(length), ReadExactly(client, password.data(), password.size()));
            if (!read || user != user_ || password != password_) {
                Note("refused login");
                SendBytes(client, std::string{1, 1});
                return -1;
            }
            SendBytes(client, std::string{1, 0});
        }
        unsigned char request[4];
        if (!ReadExactly(client, request, 4) || request[0] != 5 || request[1] != 1) {
            return -1;
        }
        std::string host;
        std::string kind;
        if (request[3] == 1) {
            in_addr v4{};
            ReadExactly(client, &v4, 4);
            char text[INET_ADDRSTRLEN];
            host = inet_ntop(AF_INET, &v4, text, sizeof text);
            kind = "address";
        } else if (request[3] == 3) {
            unsigned char length = 0;
            ReadExactly(client, &length, 1);
            host.resize(length);
            ReadExactly(client, host.data(), host.size());
            kind = "name";
        } else {
            return -1;
        }
        unsigned char portBytes[2];
        ReadExactly(client, portBytes, 2);
        const int port = portBytes[0] << 8 | portBytes[1];
        Note(kind + " " + host + " " + std::to_string(port));
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        int server = -1;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
            server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(server, found->ai_addr, found->ai_addrlen) != 0) {
                close(server);
                server = -1;
            }
            freeaddrinfo(found);
        }
        // The reply names the address we connected from; ours says 0.0.0.0:0.
        SendBytes(client,
                  std::string{5, static_cast<char>(server >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0});
        return server;
    }

    std::string user_;
    std::string password_;
    std::uint16_t port_ = 0;
    int listener_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
    std::thread thread_;
};

struct SocksCase {
    const char* name;
    const char* variable;
    std::string scheme;    // "socks5h://", "socks5://"
    std::string login;     // "user:password@" in the address, or ""
    std::string accepted;  // the login the proxy takes, "user:password", or ""
    std::string asked;     // what the proxy is asked for: "name ..." or "address ..."
    std::uint32_t error;   // 0: the polls get their answers
};

void PrintTo(const SocksCase& c, std::ostream* out) {
    *out << c.name;
}

class SocksProxies : public ::testing::TestWithParam<SocksCase> {
  protected:
    void SetUp() override { test::UseNoProxy(); }
    void TearDown() override { test::UseNoProxy(); }
    test::TempFolder folder_;
};

// Two polls through the proxy, to the server by name: one connection through the proxy for
// both, asked for as the scheme says; the server sees a request as if made to it directly.
TEST_P(SocksProxies, CarryThePollsToTheServer) {
    const SocksCase& c = GetParam();
    StationProcess station(folder_.Path(), {"--speed", "9"});
    const std::size_t colon = c.accepted.find(':');
    SocksProxy proxy(c.accepted.substr(0, colon),
                     colon == std::string::npos ? "" : c.accepted.substr(colon + 1));
    setenv(c.variable, (c.scheme + c.login + "127.0.0.1:" + std::to_string(proxy.Port())).c_str(),
           1);
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("localhost", station.Port());
    for (int poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        if (c.error != 0) {
            auto request =
                connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", test::kPollFlags);
            try {
                request->SendRequest();
                FAIL() << "no exception";
            } catch (const CInternetException& error) {
                EXPECT_EQ(error.m_dwError, c.error) << error.what();
                EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos)
                    << error.what();
            }
            continue;
        }
        std::string body;
        EXPECT_EQ(test::PollRequest(*connection, body), 200u);
        EXPECT_NE(body.find("Current=9"), std::string::npos) << body;
    }
    const std::string asked = c.asked + " " + std::to_string(station.Port());
    if (c.error != 0) {
        EXPECT_TRUE(station.Requests().empty());
        return;
    }
    EXPECT_EQ(proxy.Asked(), std::vector<std::string>{asked}) << "one connection for both";
    const auto requests = station.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "GET /WX/livedata.txt HTTP/1.1");
    EXPECT_EQ(test::HeaderValue(requests[0], "Host"),
              "localhost:" + std::to_string(station.Port()));
    EXPECT_EQ(test::HeaderValue(requests[0], "Proxy-Authorization"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocksProxies,
    ::testing::Values(SocksCase{"socks5h_the_proxy_looks_the_name_up", "all_proxy", "socks5h://",
                                "", "", "name localhost", 0},
                      SocksCase{"socks5_the_name_looked_up_here", "ALL_PROXY", "socks5://", "", "",
                                "address 127.0.0.1", 0},
                      SocksCase{"in_http_proxy_too", "http_proxy", "socks5h://", "", "",
                                "name localhost", 0},
                      SocksCase{"with_a_login", "all_proxy", "socks5h://", "sailor:s3cret@",
                                "sailor:s3cret", "name localhost", 0},
                      SocksCase{"with_a_wrong_login", "all_proxy", "socks5h://", "sailor:s3cret@",
                                "sailor:other", "", kErrorCannotConnect},
                      SocksCase{"without_the_login_it_wants", "all_proxy", "socks5h://", "",
                                "sailor:s3cret", "", kErrorCannotConnect}),
    [](const auto& param) { return std::string(param.param.name); });

// Runs body in a child whose standard error comes back as text; body's result is the exit code.
int InChild(const std::function<int()>& body, std::string& errors) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        _exit(body());
    }
    close(pipeEnds[1]);
    char chunk[512];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
        errors.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct BadSettingCase {
    const char* name;
    const char* variable;
    const char* value;
    std::uint32_t error;
};

void PrintTo(const BadSettingCase& c, std::ostream* out) {
    *out << c.name;
}

class BadProxySettings : public ::testing::TestWithParam<BadSettingCase> {
  protected:
    test::TempFolder folder_;
};

// A setting we cannot follow: one line on standard error when the session starts, and every
// poll fails; nothing goes direct to the server, and the line holds no login.
TEST_P(BadProxySettings, AreSaidOnceAndFailEveryPoll) {
    const BadSettingCase& c = GetParam();
    test::UseNoProxy();
    StationProcess station(folder_.Path(), {"--speed", "9"});
    std::string errors;
    const int code = InChild(
        [&] {
            setenv(c.variable, c.value, 1);
            CInternetSession session("Zephra");
            std::fprintf(stderr, "session started\n");
            auto connection = session.GetHttpConnection("127.0.0.1", station.Port());
            for (int poll = 0; poll < 3; ++poll) {
                auto request =
                    connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", test::kPollFlags);
                try {
                    request->SendRequest();
                    return 10;
                } catch (const CInternetException& error) {
                    if (error.m_dwError != c.error) {
                        std::fprintf(stderr, "error %u: %s\n", error.m_dwError, error.what());
                        return 11;
                    }
                }
            }
            return 0;
        },
        errors);
    EXPECT_EQ(code, 0) << errors;
    EXPECT_TRUE(station.Requests().empty()) << "nothing goes direct";
    EXPECT_TRUE(errors.ends_with("\nsession started\n")) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_NE(errors.find(c.variable), std::string::npos) << errors;
    EXPECT_EQ(errors.find("s3cret"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("sailor"), std::string::npos) << errors;
    std::cout << "[ said     ] " << errors.substr(0, errors.find('\n')) << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadProxySettings,
    ::testing::Values(BadSettingCase{"no_host", "http_proxy", "http://:9000", kErrorInvalidUrl},
                      BadSettingCase{"no_host_with_a_login", "HTTP_PROXY",
                                     "http://sailor:s3cret@:9000", kErrorInvalidUrl},
                      BadSettingCase{"a_scheme_we_do_not_speak", "all_proxy",
                                     "socks4://sailor:s3cret@127.0.0.1:1080",
                                     kErrorUnrecognizedScheme},
                      BadSettingCase{"a_slash_in_the_password", "http_proxy",
                                     "http://sailor:s3c/ret@127.0.0.1:port", kErrorInvalidUrl}),
    [](const auto& param) { return std::string(param.param.name); });

struct RangeCase {
    const char* name;
    const char* noProxy;
    bool proxied;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}

class NoProxyRanges : public ::testing::TestWithParam<RangeCase> {
  protected:
    void SetUp() override { test::UseNoProxy(); }
    void TearDown() override { test::UseNoProxy(); }
    test::TempFolder folder_;
};

// A second station stands in for the proxy: it answers 404 for the absolute URI.
TEST_P(NoProxyRanges, DecideForAnAddress) {
    const RangeCase& c = GetParam();
    StationProcess proxy(folder_.Path(), {});
    StationProcess server(folder_.Path(), {"--speed", "9"});
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    setenv("no_proxy", c.noProxy, 1);
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("127.0.0.1", server.Port());
    std::string body;
    EXPECT_EQ(test::PollRequest(*connection, body), c.proxied ? 404u : 200u);
    EXPECT_EQ(proxy.Requests().size(), c.proxied ? 1u : 0u);
    EXPECT_EQ(server.Requests().size(), c.proxied ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoProxyRanges,
                         ::testing::Values(RangeCase{"loopback_range", "10.0.0.0/8,127.0.0.0/8",
                                                     false},
                                           RangeCase{"another_range", "10.0.0.0/8", true},
                                           RangeCase{"a_suffix_names_no_address", ".0.0.1", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zephra::platform
