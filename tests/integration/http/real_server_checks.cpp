#include "real_server_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "poll_request.h"

namespace zephra::test {

using namespace platform;

namespace {

std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LogLine {
    std::string connection;
    int requests = 0;  // on that connection, this one included
    std::uint32_t status = 0;
    std::string transferEncoding;
    std::string via;
    std::string request;
};

std::vector<LogLine> ReadLog(const std::filesystem::path& log) {
    std::vector<LogLine> lines;
    std::ifstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = text.find('\t', start);
            fields.push_back(text.substr(start, tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        if (fields.size() != 6) {
            continue;
        }
        lines.push_back({fields[0], std::atoi(fields[1].c_str()),
                         static_cast<std::uint32_t>(std::atoi(fields[2].c_str())), fields[3],
                         fields[4], fields[5]});
    }
    return lines;
}

// nginx logs a request once its answer has gone, which may be just after the client has it.
std::vector<LogLine> WaitForLog(const std::filesystem::path& log, std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<LogLine> read = ReadLog(log);
    while (read.size() < lines && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        read = ReadLog(log);
    }
    return read;
}

void ExpectVia(const LogLine& line, bool viaHttpProxy) {
    if (viaHttpProxy) {
        EXPECT_NE(line.via.find("tinyproxy"), std::string::npos) << line.via;
    } else {
        EXPECT_EQ(line.via, "-");
    }
}

}  // namespace

std::optional<RealServers> RealServersFromEnvironment() {
    const char* server = std::getenv("ZEPHRA_REAL_SERVER_PORT");
    const char* proxy = std::getenv("ZEPHRA_REAL_PROXY_PORT");
    const char* socks = std::getenv("ZEPHRA_REAL_SOCKS_PORT");
    const char* files = std::getenv("ZEPHRA_REAL_SERVER_FILES");
    const char* login = std::getenv("ZEPHRA_REAL_SOCKS_LOGIN");
    const char* log = std::getenv("ZEPHRA_REAL_SERVER_LOG");
    if (!server || !proxy || !socks || !login || !files || !log) {
        return std::nullopt;
    }
    return RealServers{static_cast<std::uint16_t>(std::atoi(server)),
                       static_cast<std::uint16_t>(std::atoi(proxy)),
                       static_cast<std::uint16_t>(std::atoi(socks)),
                       login,
                       files,
                       log};
}

void PrintTo(const RealCase& c, std::ostream* out) {
    *out << c.name;
}

void ExpectRealAnswer(const RealServers& servers, const RealCase& c, bool viaHttpProxy) {
    const std::size_t logged = ReadLog(servers.log).size();
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection(c.host, servers.server);
    ASSERT_NE(connection, nullptr);
    auto request = connection->OpenRequest(kHttpVerbGet, c.path, kPollFlags);
    request->AddRequestHeaders(kPollHeaders, kHttpAddReqFlagAddIfNew);
    request->SendRequest();
    std::uint32_t status = 0;
    ASSERT_TRUE(request->QueryInfoStatusCode(status));
    EXPECT_EQ(status, c.status);
    std::string body(kMaxBodyBytes, '\0');
    body.resize(request->Read(body.data(), kMaxBodyBytes));
    if (c.file != nullptr) {
        const std::string served = FileBytes(servers.files / c.file);
        EXPECT_EQ(body, served.substr(0, kMaxBodyBytes)) << "served " << served.size();
    }
    request->Close();
    const std::vector<LogLine> lines = WaitForLog(servers.log, logged + 1);
    ASSERT_EQ(lines.size(), logged + 1) << "one request, no redirect followed";
    const LogLine& line = lines.back();
    EXPECT_EQ(line.request, "GET /" + std::string(c.path) + " HTTP/1.1");
    EXPECT_EQ(line.status, c.status);
    EXPECT_EQ(line.transferEncoding == "chunked", c.chunked) << line.transferEncoding;
    ExpectVia(line, viaHttpProxy);
}

void ExpectThreePollsOnOneConnection(const RealServers& servers, bool kept, bool viaHttpProxy,
                                     std::chrono::milliseconds between) {
    const std::size_t logged = ReadLog(servers.log).size();
    CInternetSession session("Zephra");
    auto connection = session.GetHttpConnection("127.0.0.1", servers.server);
    ASSERT_NE(connection, nullptr);
    const std::string served = FileBytes(servers.files / "livedata.txt");
    for (int poll = 1; poll <= 3; ++poll) {
        SCOPED_TRACE(poll);
        if (poll > 1) {
            std::this_thread::sleep_for(between);
        }
        std::string body;
        EXPECT_EQ(PollRequest(*connection, body), 200u);
        EXPECT_EQ(body, served);
    }
    const std::vector<LogLine> lines = WaitForLog(servers.log, logged + 3);
    ASSERT_EQ(lines.size(), logged + 3);
    for (std::size_t i = 0; i < 3; ++i) {
        ExpectVia(lines[logged + i], viaHttpProxy);
    }
    if (!kept) {
        return;
    }
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(lines[logged + i].connection, lines[logged].connection)
            << "the connection is kept";
        EXPECT_EQ(lines[logged + i].requests, lines[logged].requests + static_cast<int>(i));
    }
}

}  // namespace zephra::test
