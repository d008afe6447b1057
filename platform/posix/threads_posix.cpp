// The worker threads on std::thread: pthread_create's result is the system's reason, and the
// C++ library passes it on as the code of its exception.
#include <system_error>
#include <thread>

#include "platform/threads.h"

namespace zephra::platform {

struct WorkerThread::Impl {
    std::thread thread;
};

WorkerThread::WorkerThread() : impl_(std::make_unique<Impl>()) {}

WorkerThread::~WorkerThread() {
    Join();
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;
WorkerThread& WorkerThread::operator=(WorkerThread&&) noexcept = default;

int WorkerThread::Start(std::function<void()> body) {
    if (!impl_ || impl_->thread.joinable()) {
        return EINVAL;
    }
    try {
        impl_->thread = std::thread(std::move(body));
    } catch (const std::system_error& failure) {
        return failure.code().value() != 0 ? failure.code().value() : EAGAIN;
    }
    return 0;
}

void WorkerThread::Join() {
    if (impl_ && impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

}  // namespace zephra::platform
