// Work handed to the user-interface thread, carried out there in the order it was handed over.
// Plain C++ so that the ordering rules can be tested without a display.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zephra::platform {

class UiQueue {
  public:
    using Task = std::function<void()>;

    // uiThread is where tasks run; wake is called (under the queue's lock, so it must only post)
    // when a task from another thread needs the user-interface thread to call Drain.
    void Open(std::thread::id uiThread, std::function<void()> wake);
    // Drops what is pending; later tasks are dropped too. Called before the user-interface
    // machinery goes away.
    void Close();

    // Any thread. On the user-interface thread the task (and everything queued before it) runs
    // at once; elsewhere it runs at the next Drain. Dropped when the queue is not open.
    void Post(Task task);

    // User-interface thread: runs the pending tasks in order, including those they post.
    void Drain();

  private:
    std::mutex mutex_;
    std::deque<Task> tasks_;
    std::function<void()> wake_;
    std::thread::id uiThread_;
    bool open_ = false;
    bool draining_ = false;
    bool wakePending_ = false;
};

// The one queue of the process.
UiQueue& TheUiQueue();

}  // namespace zephra::platform
