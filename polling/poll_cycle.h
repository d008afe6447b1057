// The poll cycle: fetch the live data over HTTP, store and judge the reading, run the alert
// rules and arm the next poll. Each poll runs on a worker thread of its own.
//
// Use, all on the user-interface thread:
//   PollCycle polls(TheRecords(), internetSession, mainWindowTimers, alertOutputs,
//                   platform::ScratchFilePath(), server.host, server.port);
//   if (!polls.OpenConnection()) { /* "Could not connect to server." */ }
//   polls.StartPoll();        // at start-up, on each PollTimer tick, after the options' OK
//   ...
//   polls.CloseConnection();  // at shut-down, before the window and its timers go
//
// StartPoll returns at once. A poll requested while another runs waits for it and then runs in
// full; any further requests made before the waiting poll starts are merged into it. So at most
// one poll runs and at most one waits, and every poll arms PollTimer (id 0, the poll interval) as
// its last step. When the worker thread cannot be started, StartPoll shows "thread failed: %d" with
// the error number of the failure, caption "Zephra", and returns.
//
// CloseConnection ends a running exchange at once (also during the 500 ms wait), waits for the
// worker threads to end, releases the request and the connection and closes the session. A poll
// stopped this way gives up its remaining steps: it stores nothing, runs no alert rule and arms
// no timer. After it, StartPoll does nothing. The destructor stops and awaits the workers too.
//
// The records, session, timers and alert outputs must outlive the PollCycle.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "core/alert_rules.h"
#include "core/monitor_state.h"
#include "platform/http.h"
#include "platform/threads.h"
#include "platform/timers.h"

namespace zephra {

inline constexpr unsigned kPollTimerId = 0;
inline constexpr const char* kLiveDataPath = "WX/livedata.txt";
// The value of the second line is empty: which User-Agent the server sees is the HTTP layer's
// reading of add-if-new.
inline constexpr const char* kPollHeaders = "Accept: text/*\r\nUser-Agent: \r\n";
inline constexpr std::uint32_t kPollRequestFlags = platform::kInternetFlagReload |
                                                   platform::kInternetFlagExistingConnect |
                                                   platform::kInternetFlagNoAutoRedirect;
static_assert(kPollRequestFlags == 0xA0200000);
inline constexpr std::uint32_t kStatusOk = 200;

class PollCycle {
  public:
    PollCycle(MonitorRecords& records, platform::CInternetSession& session,
              platform::TimerOwner& timers, AlertOutputs& alerts, std::string scratchFile,
              std::string host, std::uint16_t port, std::uint32_t pollIntervalMs = kPollInterval);
    ~PollCycle();
    PollCycle(const PollCycle&) = delete;
    PollCycle& operator=(const PollCycle&) = delete;

    // Obtains the connection to the data server (port 0: 80); false when none was had.
    bool OpenConnection();
    void StartPoll();
    void CloseConnection();

  private:
    struct Worker {
        platform::WorkerThread thread;
        bool done = false;  // guarded by mutex_
    };

    void RunWorker(Worker* self);
    void PollOnce();
    void Exchange();
    void StoreBody(std::string_view body);
    // Waits, unless shut-down begins first; false then.
    bool WaitUnlessStopping(std::chrono::milliseconds time);
    bool Stopping();
    void StopWorkers();

    MonitorRecords& records_;
    platform::CInternetSession& session_;
    platform::TimerOwner& timers_;
    AlertOutputs& alerts_;
    const std::string scratchFile_;
    const std::string host_;
    const std::uint16_t port_;
    const std::uint32_t pollInterval_;

    std::unique_ptr<platform::CHttpConnection> httpConnection_;
    // Belongs to the one poll that runs; it holds the body the poll reads in place.
    std::unique_ptr<platform::CHttpFile> currentRequest_;

    std::mutex mutex_;
    std::condition_variable changed_;  // a poll ended, or shut-down began
    bool polling_ = false;
    bool stopping_ = false;
    int waiting_ = 0;  // polls started whose turn has not come yet
    std::list<Worker> workers_;
};

}  // namespace zephra
