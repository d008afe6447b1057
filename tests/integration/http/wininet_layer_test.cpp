// The WinINet HTTP layer under Wine: the contract suite's station is the station simulator
// running on the build machine. wine_http_test starts it and tells us, in the environment, its
// port and the control file and log that steer and record it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "http_contract.h"
#include "platform/http.h"
#include "station_log.h"

namespace zephra::test {
namespace {

// What the driver tells us about the station.
struct Station {
    std::uint16_t port = 0;
    std::filesystem::path control;  // key=value lines the station reads on every request
    std::filesystem::path log;
    std::filesystem::path folder;  // a folder of the run's own
    std::string folderOnStation;   // the same folder as the station names it
};

std::optional<Station> StationFromEnvironment() {
    const char* port = std::getenv("ZEPHRA_STATION_PORT");
    const char* control = std::getenv("ZEPHRA_STATION_CONTROL");
    const char* log = std::getenv("ZEPHRA_STATION_LOG");
    const char* folder = std::getenv("ZEPHRA_STATION_FOLDER");
    const char* folderOnStation = std::getenv("ZEPHRA_STATION_FOLDER_UNIX");
    if (!port || !control || !log || !folder || !folderOnStation) {
        return std::nullopt;
    }
    return Station{static_cast<std::uint16_t>(std::atoi(port)), control, log, folder,
                   folderOnStation};
}

// The one station of the run, shared by every test: its log only grows.
class WineStation : public ContractStation {
  public:
    explicit WineStation(Station station) : station_(std::move(station)) { Behave(""); }

    std::uint16_t Port() const override { return station_.port; }
    void Behave(const std::string& lines) override {
        std::ofstream(station_.control, std::ios::binary | std::ios::trunc) << lines;
    }
    std::string BodyFile(const std::string& bytes) override {
        std::ofstream(station_.folder / "body.txt", std::ios::binary | std::ios::trunc) << bytes;
        return "body-file=" + station_.folderOnStation + "/body.txt\n";
    }
    std::vector<LoggedRequest> Requests() const override { return ReadStationLog(station_.log); }

  private:
    Station station_;
};

}  // namespace

std::unique_ptr<ContractStation> StartContractStation() {
    const auto station = StationFromEnvironment();
    if (!station) {
        ADD_FAILURE() << "run me through tests/integration/http/wine_http_test";
        return nullptr;
    }
    return std::make_unique<WineStation>(*station);
}

std::uint16_t UnusedPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(probe);  // nothing listens there now
    WSACleanup();
    return ntohs(address.sin_port);
}

// WinINet writes its own lines as it likes.
const std::vector<std::string> kPollLines;
// WinINet reads a reset as an aborted connection; under Wine the failure cases get deadlines of
// seconds.
const std::uint32_t kResetError = platform::kErrorConnectionAborted;
const platform::InternetTimeouts kFailureDeadline{std::chrono::seconds(2), std::chrono::seconds(3)};
const std::chrono::milliseconds kFailuresEndWithin =
    kFailureDeadline.exchange + std::chrono::seconds(1);

}  // namespace zephra::test
