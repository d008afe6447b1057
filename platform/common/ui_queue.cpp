/*
 * Tasks wait in a deque guarded by one mutex, which Drain releases before running each task, so a
 * task may itself call Post. A Post on the user-interface thread drains at once unless a drain is
 * already running, whose loop then reaches the new task. Open has to come first, since Post drops
 * tasks until then.
 */
#include "platform/common/ui_queue.h"

#include <utility>

namespace zephra::platform {

void UiQueue::Open(std::thread::id uiThread, std::function<void()> wake) {
    std::lock_guard guard(mutex_);
    uiThread_ = uiThread;
    wake_ = std::move(wake);
    open_ = true;
}

void UiQueue::Close() {
    // Declared outside the locked block, so the dropped tasks are destroyed after the mutex is
    // released and their destructors may use the queue.
    std::deque<Task> dropped;
    {
        std::lock_guard guard(mutex_);
        open_ = false;
        wake_ = nullptr;
        dropped.swap(tasks_);
    }
}

void UiQueue::Post(Task task) {
    bool runNow = false;
    {
        std::lock_guard guard(mutex_);
        if (!open_) {
            return;
        }
        tasks_.push_back(std::move(task));
        if (std::this_thread::get_id() == uiThread_) {
            // Running it here, after what is already queued, keeps the order of issue.
            runNow = !draining_;
        } else if (!wakePending_ && wake_) {
            wakePending_ = true;
            wake_();
        }
    }
    if (runNow) {
        Drain();
    }
}

void UiQueue::Drain() {
    {
        std::lock_guard guard(mutex_);
        if (draining_ || std::this_thread::get_id() != uiThread_) {
            return;
        }
        draining_ = true;
        wakePending_ = false;
    }
    for (;;) {
        Task task;
        {
            std::lock_guard guard(mutex_);
            if (tasks_.empty()) {
                draining_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

UiQueue& TheUiQueue() {
    static UiQueue queue;
    return queue;
}

}  // namespace zephra::platform
