// What the parts of the platform double share: one lock and one record.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform_double.h"

namespace zephra::test::detail {

struct DoubleWindow;

struct PostedMessage {
    std::weak_ptr<DoubleWindow> window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct DoubleState {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id uiThread = std::this_thread::get_id();
    std::vector<std::string> events;
    std::vector<bool> fromUi;
    std::vector<TrayCall> trayCalls;
    std::vector<TrackedMenu> menus;
    std::vector<std::string> urls;
    std::vector<std::string> boxes;
    std::deque<PostedMessage> posted;
    std::optional<UINT> menuChoice;
    POINT cursor{0, 0};
    bool refuseConnections = false;
    std::optional<std::string> httpBody;
    bool otherCopyRunning = false;
    std::string soundProblem;
};

// Never destroyed: the program's static objects still call in while the process ends.
DoubleState& State();

// Under State().mutex.
void RecordLocked(DoubleState& state, std::string event);
void Record(std::string event);

}  // namespace zephra::test::detail
