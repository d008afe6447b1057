#include "polling/poll_cycle.h"

#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/live_data.h"
#include "platform/files.h"
#include "platform/message_box.h"

namespace zephra {
namespace {

constexpr std::chrono::milliseconds kWaitBeforeStatus{500};
// The poll's one read: at most 8191 bytes, all that the HTTP layer keeps of a body.
constexpr std::size_t kMostBytesRead = 8191;
static_assert(kMostBytesRead == platform::kMaxBodyBytes);

}  // namespace

PollCycle::PollCycle(MonitorRecords& records, platform::CInternetSession& session,
                     platform::TimerOwner& timers, AlertOutputs& alerts, std::string scratchFile,
                     std::string host, std::uint16_t port, std::uint32_t pollIntervalMs)
    : records_(records),
      session_(session),
      timers_(timers),
      alerts_(alerts),
      scratchFile_(std::move(scratchFile)),
      host_(std::move(host)),
      port_(port),
      pollInterval_(pollIntervalMs) {}

// A std::thread destroyed while joinable ends the program, so the workers are joined before the
// members go.
PollCycle::~PollCycle() {
    StopWorkers();
}

bool PollCycle::OpenConnection() {
    httpConnection_.reset();
    currentRequest_.reset();
    try {
        httpConnection_ = session_.GetHttpConnection(host_, port_);
    } catch (const platform::CInternetException&) {
        httpConnection_.reset();
    }
    return httpConnection_ != nullptr;
}

void PollCycle::StartPoll() {
    int error = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        workers_.remove_if([](Worker& worker) {
            if (!worker.done) {
                return false;
            }
            worker.thread.Join();
            return true;
        });
        if (waiting_ > 0) {
            return;  // merged into the poll that waits for its turn
        }
        Worker& worker = workers_.emplace_back();
        error = worker.thread.Start([this, &worker] { RunWorker(&worker); });
        if (error == 0) {
            ++waiting_;
        } else {
            workers_.pop_back();
        }
    }
    if (error != 0) {
        platform::MessageBoxOk("thread failed: " + std::to_string(error), "Zephra");
    }
}

void PollCycle::RunWorker(Worker* self) {
    std::unique_lock lock(mutex_);
    // Two polls never run at once: the exchange, its body and the scratch file are one poll's.
    changed_.wait(lock, [this] { return !polling_ || stopping_; });
    --waiting_;
    if (!stopping_) {
        polling_ = true;
        lock.unlock();
        PollOnce();
        lock.lock();
        polling_ = false;
    }
    self->done = true;
    changed_.notify_all();
}

void PollCycle::PollOnce() {
    try {
        Exchange();
    } catch (const platform::CInternetException&) {
        if (!Stopping()) {
            RecordsLock lock(records_.lock);
            records_.state.speed = -1;
        }
    }
    currentRequest_.reset();
    if (Stopping()) {
        return;  // shut-down: the window and its timers are going
    }
    EvaluateAlerts(records_, alerts_);
    timers_.SetTimer(kPollTimerId, pollInterval_);
}

void PollCycle::Exchange() {
    if (!httpConnection_) {
        throw platform::CInternetException(platform::kErrorIncorrectHandleState, "no connection");
    }
    currentRequest_ =
        httpConnection_->OpenRequest(platform::kHttpVerbGet, kLiveDataPath, kPollRequestFlags);
    currentRequest_->AddRequestHeaders(kPollHeaders, platform::kHttpAddReqFlagAddIfNew);
    currentRequest_->SendRequest();
    // Half a second between sending and reading the status: the body is read once, with no
    // second read, and an HTTP layer whose read returns what has arrived so far would cut a body
    // still on its way. Ours hold the whole answer when SendRequest returns, so here the wait
    // only keeps each poll at least this long (polls start at least kPollInterval plus this
    // apart). Shut-down cuts it short.
    if (!WaitUnlessStopping(kWaitBeforeStatus)) {
        return;
    }
    std::uint32_t status = 0;
    if (!currentRequest_->QueryInfoStatusCode(status)) {
        status = 0;
    }
    if (status == kStatusOk) {
        // Read in place: the body stays in the one buffer the answer was received into.
        StoreBody(currentRequest_->ReadHeld(kMostBytesRead));
    }
    currentRequest_->Close();
}

void PollCycle::StoreBody(std::string_view body) {
    if (body.empty() || body.front() == '\0') {
        RecordsLock lock(records_.lock);
        MoveReadingAside(records_.state);
        return;
    }
    // The copy on disk is for the user; the reading comes from the bytes this poll received, so
    // a failed write can never bring back an older poll's reading.
    platform::ReplaceFileContents(scratchFile_, body);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    RecordsLock lock(records_.lock);
    ReadLiveDataText(body, records_.state);
    if (!IsReadingFresh(records_.state, records_.settings, now)) {
        MoveReadingAside(records_.state);
    }
}

bool PollCycle::WaitUnlessStopping(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, time, [this] { return stopping_; });
}

bool PollCycle::Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void PollCycle::StopWorkers() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        workers = std::move(workers_);
    }
    changed_.notify_all();
    // Ends a running exchange; the workers then see stopping_ and give up.
    if (httpConnection_) {
        httpConnection_->Close();
    }
    for (Worker& worker : workers) {
        worker.thread.Join();
    }
}

void PollCycle::CloseConnection() {
    StopWorkers();
    currentRequest_.reset();
    httpConnection_.reset();
    session_.Close();
}

}  // namespace zephra
