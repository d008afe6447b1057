// The worker threads on CreateThread itself, whose failure leaves its reason in the last error.
#include <memory>

#include "platform/threads.h"
#include "platform/win_types.h"

namespace zephra::platform {

struct WorkerThread::Impl {
    HANDLE thread = nullptr;
};

namespace {

DWORD WINAPI RunBody(LPVOID parameter) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(parameter));
    (*body)();
    return 0;
}

}  // namespace

WorkerThread::WorkerThread() : impl_(std::make_unique<Impl>()) {}

WorkerThread::~WorkerThread() {
    Join();
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;
WorkerThread& WorkerThread::operator=(WorkerThread&&) noexcept = default;

int WorkerThread::Start(std::function<void()> body) {
    if (!impl_ || impl_->thread != nullptr) {
        return ERROR_INVALID_FUNCTION;
    }
    auto* handed = new std::function<void()>(std::move(body));
    // Default security and stack, no creation flags: it runs at once.
    impl_->thread = ::CreateThread(nullptr, 0, RunBody, handed, 0, nullptr);
    if (impl_->thread == nullptr) {
        const DWORD error = ::GetLastError();
        delete handed;
        return error != 0 ? static_cast<int>(error) : ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

void WorkerThread::Join() {
    if (impl_ && impl_->thread != nullptr) {
        ::WaitForSingleObject(impl_->thread, INFINITE);
        ::CloseHandle(impl_->thread);
        impl_->thread = nullptr;
    }
}

}  // namespace zephra::platform
