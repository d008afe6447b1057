/*
 * Holds the record shared by the parts of the platform double and the switches that tests set on
 * it. Events come in through Record, or through RecordLocked when the caller already has the
 * mutex, and waiting tests are woken. The test-side functions take the same mutex and hand out
 * copies, so a worker thread may go on recording while a test looks at its result.
 */
#include "platform_double.h"

#include <utility>

#include "dialog_double.h"
#include "double_state.h"

namespace zephra::test {

namespace detail {

DoubleState& State() {
    static DoubleState* state = new DoubleState;
    return *state;
}

void RecordLocked(DoubleState& state, std::string event) {
    const bool fromUi = std::this_thread::get_id() == state.uiThread;
    // From a worker thread, "http close session" is stored as "worker: http close session".
    state.events.push_back(fromUi ? std::move(event) : "worker: " + event);
    // Grows in step with events: entry i tells whether event i came from the user-interface
    // thread. UiEvents relies on equal lengths.
    state.fromUi.push_back(fromUi);
    state.changed.notify_all();
}

// Must not be called with State().mutex held, since it locks that mutex itself.
void Record(std::string event) {
    DoubleState& state = State();
    std::lock_guard lock(state.mutex);
    RecordLocked(state, std::move(event));
}

}  // namespace detail

using detail::State;

void ResetPlatformDouble() {
    // Done before the lock is taken; the dialog queues have none of their own. Registry values are
    // not touched here, ClearRegistry empties those.
    ResetDialogDouble();
    detail::DoubleState& state = State();
    std::lock_guard lock(state.mutex);
    state.uiThread = std::this_thread::get_id();
    state.events.clear();
    state.fromUi.clear();
    state.trayCalls.clear();
    state.menus.clear();
    state.urls.clear();
    state.boxes.clear();
    state.menuChoice.reset();
    state.cursor = POINT{0, 0};
    state.refuseConnections = false;
    state.httpBody.reset();
    state.otherCopyRunning = false;
    state.soundProblem.clear();
}

std::vector<std::string> Events() {
    std::lock_guard lock(State().mutex);
    return State().events;
}

std::vector<std::string> UiEvents() {
    std::lock_guard lock(State().mutex);
    std::vector<std::string> events;
    for (std::size_t i = 0; i < State().events.size(); ++i) {
        if (State().fromUi[i]) {
            events.push_back(State().events[i]);
        }
    }
    return events;
}

std::vector<TrayCall> TrayCalls() {
    std::lock_guard lock(State().mutex);
    return State().trayCalls;
}

std::vector<TrackedMenu> TrackedMenus() {
    std::lock_guard lock(State().mutex);
    return State().menus;
}

std::vector<std::string> OpenedUrls() {
    std::lock_guard lock(State().mutex);
    return State().urls;
}

std::vector<std::string> MessageBoxes() {
    std::lock_guard lock(State().mutex);
    return State().boxes;
}

bool WaitForEvent(const std::string& event, std::chrono::milliseconds timeout) {
    std::unique_lock lock(State().mutex);
    // The condition is tested before the first wait, so an event recorded earlier returns true at
    // once. The text must match whole, "worker: " prefix included.
    return State().changed.wait_for(lock, timeout, [&] {
        for (const std::string& recorded : State().events) {
            if (recorded == event) {
                return true;
            }
        }
        return false;
    });
}

void ChooseFromNextMenu(std::optional<UINT> id) {
    std::lock_guard lock(State().mutex);
    // Passing nullopt withdraws a choice set earlier.
    State().menuChoice = id;
}

void SetCursorPosition(POINT point) {
    std::lock_guard lock(State().mutex);
    State().cursor = point;
}

void RefuseHttpConnections(bool refuse) {
    std::lock_guard lock(State().mutex);
    // Read when a connection is asked for; one already handed out keeps working.
    State().refuseConnections = refuse;
}

void AnswerHttpRequests(std::optional<std::string> body) {
    std::lock_guard lock(State().mutex);
    // SendRequest copies the body into its request, so a change here reaches later sends, not an
    // answer already being read.
    State().httpBody = std::move(body);
}

void SetOtherCopyRunning(bool running) {
    std::lock_guard lock(State().mutex);
    State().otherCopyRunning = running;
}

void SetSoundProblem(std::string why) {
    std::lock_guard lock(State().mutex);
    State().soundProblem = std::move(why);
}

}  // namespace zephra::test
