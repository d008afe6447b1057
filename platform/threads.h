// A thread of the program's own, started so that a failure to start it gives the system's own
// reason: on Windows the last error of the failed CreateThread, which the C++ library's
// std::thread loses on the way to its exception.
#pragma once

#include <functional>
#include <memory>

namespace zephra::platform {

class WorkerThread {
  public:
    WorkerThread();
    ~WorkerThread();  // waits for a started thread to end
    WorkerThread(WorkerThread&&) noexcept;
    WorkerThread& operator=(WorkerThread&&) noexcept;

    // Runs body on a new thread at once. 0 when it started, else the system's error number
    // (Windows: GetLastError; POSIX: pthread_create's result). Once per object.
    int Start(std::function<void()> body);
    // Waits for the thread to end; nothing when none was started or it was joined already.
    void Join();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zephra::platform
