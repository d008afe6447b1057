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
    : m_records(records),
      m_session(session),
      m_timers(timers),
      m_alerts(alerts),
      m_scratchFile(std::move(scratchFile)),
      m_host(std::move(host)),
      m_port(port),
      m_pollInterval(pollIntervalMs) {}

PollCycle::~PollCycle() {
    StopWorkers();
}

bool PollCycle::OpenConnection() {
    m_httpConnection.reset();
    m_currentRequest.reset();
    try {
        m_httpConnection = m_session.GetHttpConnection(m_host, m_port);
    } catch (const platform::CInternetException&) {
        m_httpConnection.reset();
    }
    return m_httpConnection != nullptr;
}

void PollCycle::StartPoll() {
    int error = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_workers.remove_if([](Worker& worker) {
            if (!worker.done) {
                return false;
            }
            worker.thread.Join();
            return true;
        });
        if (m_waiting > 0) {
            return;  // merged into the poll that waits for its turn
        }
        Worker& worker = m_workers.emplace_back();
        error = worker.thread.Start([this, &worker] { RunWorker(&worker); });
        if (error == 0) {
            ++m_waiting;
        } else {
            m_workers.pop_back();
        }
    }
    if (error != 0) {
        platform::MessageBoxOk("thread failed: " + std::to_string(error), "Zephra");
    }
}

void PollCycle::RunWorker(Worker* self) {
    std::unique_lock lock(m_mutex);
    // Two polls never run at once: the exchange, its body and the scratch file are one poll's.
    m_changed.wait(lock, [this] { return !m_polling || m_stopping; });
    --m_waiting;
    if (!m_stopping) {
        m_polling = true;
        lock.unlock();
        PollOnce();
        lock.lock();
        m_polling = false;
    }
    self->done = true;
    m_changed.notify_all();
}

void PollCycle::PollOnce() {
    try {
        Exchange();
    } catch (const platform::CInternetException&) {
        if (!Stopping()) {
            RecordsLock lock(m_records.lock);
            m_records.state.speed = -1;
        }
    }
    m_currentRequest.reset();
    if (Stopping()) {
        return;  // shut-down: the window and its timers are going
    }
    EvaluateAlerts(m_records, m_alerts);
    m_timers.SetTimer(kPollTimerId, m_pollInterval);
}

void PollCycle::Exchange() {
    if (!m_httpConnection) {
        throw platform::CInternetException(platform::kErrorIncorrectHandleState, "no connection");
    }
    m_currentRequest =
        m_httpConnection->OpenRequest(platform::kHttpVerbGet, kLiveDataPath, kPollRequestFlags);
    m_currentRequest->AddRequestHeaders(kPollHeaders, platform::kHttpAddReqFlagAddIfNew);
    m_currentRequest->SendRequest();
    // Half a second between sending and reading the status: the body is read once, with no
    // second read, and an HTTP layer whose read returns what has arrived so far would cut a body
    // still on its way. Ours hold the whole answer when SendRequest returns, so here the wait
    // only keeps each poll at least this long (polls start at least kPollInterval plus this
    // apart). Shut-down cuts it short.
    if (!WaitUnlessStopping(kWaitBeforeStatus)) {
        return;
    }
    std::uint32_t status = 0;
    if (!m_currentRequest->QueryInfoStatusCode(status)) {
        status = 0;
    }
    if (status == kStatusOk) {
        // Read in place: the body stays in the one buffer the answer was received into.
        StoreBody(m_currentRequest->ReadHeld(kMostBytesRead));
    }
    m_currentRequest->Close();
}

void PollCycle::StoreBody(std::string_view body) {
    if (body.empty() || body.front() == '\0') {
        RecordsLock lock(m_records.lock);
        MoveReadingAside(m_records.state);
        return;
    }
    // The copy on disk is for the user; the reading comes from the bytes this poll received, so
    // a failed write can never bring back an older poll's reading.
    platform::ReplaceFileContents(m_scratchFile, body);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    RecordsLock lock(m_records.lock);
    ReadLiveDataText(body, m_records.state);
    if (!IsReadingFresh(m_records.state, m_records.settings, now)) {
        MoveReadingAside(m_records.state);
    }
}

bool PollCycle::WaitUnlessStopping(std::chrono::milliseconds time) {
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, time, [this] { return m_stopping; });
}

bool PollCycle::Stopping() {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void PollCycle::StopWorkers() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        workers = std::move(m_workers);
    }
    m_changed.notify_all();
    // Ends a running exchange; the workers then see m_stopping and give up.
    if (m_httpConnection) {
        m_httpConnection->Close();
    }
    for (Worker& worker : workers) {
        worker.thread.Join();
    }
}

void PollCycle::CloseConnection() {
    StopWorkers();
    m_currentRequest.reset();
    m_httpConnection.reset();
    m_session.Close();
}

}  // namespace zephra
