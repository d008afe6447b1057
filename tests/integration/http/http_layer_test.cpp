// The Linux HTTP layer against the station simulator on loopback: the contract suite's station,
// and what only this backend can show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "http_contract.h"
#include "platform/http.h"
#include "poll_request.h"
#include "silent_name_server.h"
#include "station_process.h"

namespace zephra::test {

// A station of the test's own, started with a control file in a folder of its own.
class LinuxStation : public ContractStation {
  public:
    std::uint16_t Port() const override { return station_.Port(); }
    void Behave(const std::string& lines) override {
        std::ofstream(control_, std::ios::binary | std::ios::trunc) << lines;
    }
    std::string BodyFile(const std::string& bytes) override {
        const auto file = folder_.Path() / "body.txt";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return "body-file=" + file.string() + "\n";
    }
    std::vector<LoggedRequest> Requests() const override { return station_.Requests(); }

  private:
    TempFolder folder_;
    std::filesystem::path control_ = folder_.Path() / "control";  // none yet: as it normally does
    StationProcess station_{folder_.Path(), {"--control-file", control_.string()}};
};

std::unique_ptr<ContractStation> StartContractStation() {
    UseNoProxy();
    return std::make_unique<LinuxStation>();
}

// The empty agent goes as it is, and no cache on the way may answer for the station.
const std::vector<std::string> kPollLines = {"User-Agent:", "Cache-Control: no-cache",
                                             "Pragma: no-cache"};
const std::uint32_t kResetError = platform::kErrorConnectionReset;
const platform::InternetTimeouts kFailureDeadline{std::chrono::milliseconds(500),
                                                  std::chrono::milliseconds(700)};
const std::chrono::milliseconds kFailuresEndWithin{3000};

}  // namespace zephra::test

namespace zephra::platform {
namespace {

using namespace std::chrono_literals;
using test::HttpLayer;
using test::kPollFlags;

// In a network and mount namespace of its own, a name server on loopback that never answers:
// the lookup of the data server hangs. Exit codes: 0 passed, 1 failed, 2 cannot be arranged.
int ExchangeWithAHangingLookup(const std::filesystem::path& folder, bool closeIt) {
    if (!test::EnterWorldWithSilentNameServer(folder, "timeout:5 attempts:2")) {
        return 2;
    }

    InternetTimeouts deadline;
    deadline.exchange = 700ms;
    CInternetSession session("Zephra", 1, kInternetOpenTypeDirect, deadline);
    auto connection = session.GetHttpConnection("station.zephra.test", 0);
    auto request = connection->OpenRequest(kHttpVerbGet, "WX/livedata.txt", kPollFlags);
    std::thread closer([&] {
        if (closeIt) {
            std::this_thread::sleep_for(200ms);
            connection->Close();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    bool raised = false;
    try {
        request->SendRequest();
    } catch (const CInternetException&) {
        raised = true;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    closer.join();
    if (!raised || took > 1500ms) {
        std::fprintf(stderr, "raised %d after %lld ms\n", raised ? 1 : 0,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        return 1;
    }
    return 0;
}

// A name lookup that hangs holds neither a closed exchange nor one past its deadline: shut-down
// would otherwise wait for the resolver to give up.
TEST_F(HttpLayer, AHangingNameLookupEndsWithCloseOrTheDeadline) {
    const test::TempFolder folder;
    for (const bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "closed" : "deadline");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(ExchangeWithAHangingLookup(folder.Path(), closeIt));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) {
            GTEST_SKIP() << "needs network and mount namespaces";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace zephra::platform
