// The station simulator as a child process on a free loopback port, and a temporary folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "station_log.h"

namespace zephra::test {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class StationProcess {
  public:
    // Starts the station with these options plus a free port and a log file in folder.
    StationProcess(const std::filesystem::path& folder, const std::vector<std::string>& options);
    ~StationProcess();
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    std::uint16_t Port() const { return port_; }
    std::vector<LoggedRequest> Requests() const;
    // Waits until the station has logged count requests; false after timeoutMs.
    bool WaitForRequests(std::size_t count, int timeoutMs = 5000) const;

  private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port on which nothing listens.
std::uint16_t UnusedPort();

// Clears the proxy variables, so that a machine's proxy never sits between a test and the station.
void UseNoProxy();

}  // namespace zephra::test
