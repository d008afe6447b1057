// The HTTP layer on WinINet, in its blocking mode.
//
// The blocking calls of an exchange run on a helper thread of their own while the caller waits
// for them, for Close() or for the deadline, whichever comes first. Closing a handle cannot be
// what ends a call blocked on it: under Wine the call goes on until the server answers or the
// per-call receive timeout passes, and a closed handle's number is soon given to a new handle,
// so a late call on the old number would reach someone else's request. A handle is therefore
// closed only by whoever lets go of it last, once no call can still be using it; a helper that
// was given up on lets go of its request when its current call returns.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "core/text_scan.h"
#include "platform/common/http_shared.h"
#include "platform/common/http_shells.h"
#include "platform/http.h"
#include "platform/win_types.h"
// After <windows.h>, which it needs.
#include <wininet.h>

namespace zephra::platform {
namespace {

// The header's numbers are WinINet's own; a change on either side would show here.
static_assert(kInternetOpenTypePreconfig == INTERNET_OPEN_TYPE_PRECONFIG);
static_assert(kInternetOpenTypeDirect == INTERNET_OPEN_TYPE_DIRECT);
static_assert(kInternetFlagReload == INTERNET_FLAG_RELOAD);
static_assert(kInternetFlagExistingConnect == INTERNET_FLAG_EXISTING_CONNECT);
static_assert(kInternetFlagNoAutoRedirect == INTERNET_FLAG_NO_AUTO_REDIRECT);
static_assert(kHttpAddReqFlagAddIfNew == HTTP_ADDREQ_FLAG_ADD_IF_NEW);
static_assert(kErrorTimeout == ERROR_INTERNET_TIMEOUT);
static_assert(kErrorOperationCancelled == ERROR_INTERNET_OPERATION_CANCELLED);
static_assert(kErrorIncorrectHandleState == ERROR_INTERNET_INCORRECT_HANDLE_STATE);
static_assert(kErrorCannotConnect == ERROR_INTERNET_CANNOT_CONNECT);

std::string Describe(const char* call, DWORD error) {
    std::string message = std::string(call) + " failed: error " + std::to_string(error);
    char text[256] = {};
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        GetModuleHandleA("wininet.dll"), error, 0, text, sizeof text, nullptr);
    // The system's text ends in a line end.
    const std::string_view described = TrimBlanks(std::string_view(text, length));
    if (!described.empty()) {
        message += " (";
        message += described;
        message += ")";
    }
    return message;
}

[[noreturn]] void ThrowLastError(const char* call) {
    const DWORD error = GetLastError();
    throw CInternetException(error, Describe(call, error));
}

// One WinINet handle, closed once, when its last holder lets go. A child holds its parent, so
// a session or connection is never closed under a request that a call may still be using.
class Handle {
  public:
    Handle(HINTERNET value, std::shared_ptr<Handle> parent)
        : value_(value), parent_(std::move(parent)) {}
    ~Handle() { InternetCloseHandle(value_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HINTERNET Get() const { return value_; }

  private:
    HINTERNET value_;
    std::shared_ptr<Handle> parent_;
};

// One exchange, shared by the caller of SendRequest and the helper thread that makes its calls.
struct Exchange {
    std::shared_ptr<Handle> request;
    std::mutex mutex;  // guards the rest
    std::condition_variable changed;
    bool done = false;       // the helper has made its last call
    bool abandoned = false;  // the caller has given up: the helper stops before its next call
    DWORD error = 0;         // of the call that failed, or 0
    const char* failedCall = nullptr;
    DWORD status = 0;
    std::string body;  // at most kMaxBodyBytes

    bool Abandoned() {
        std::lock_guard lock(mutex);
        return abandoned;
    }
    bool Done() {
        std::lock_guard lock(mutex);
        return done;
    }
};

// True when the head announced a length that the body, read to its end, did not reach.
bool EndedShortOfItsLength(HINTERNET request, std::size_t received) {
    DWORD announced = 0;
    DWORD size = sizeof announced;
    return HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced,
                          &size, nullptr) &&
           received < announced;
}

// The calls of one exchange: send, status, and the body up to the cap.
void RunExchange(const std::shared_ptr<Exchange>& exchange) {
    const HINTERNET request = exchange->request->Get();
    DWORD error = 0;
    const char* failedCall = nullptr;
    const auto failed = [&](const char* call) {
        error = GetLastError();
        failedCall = call;
    };
    DWORD status = 0;
    std::string body(kMaxBodyBytes, '\0');
    std::size_t kept = 0;
    if (!HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
        failed("HttpSendRequestA");
    } else if (DWORD size = sizeof status;
               !HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                               &size, nullptr)) {
        failed("HttpQueryInfoA");
    } else if (status < 100 || status > 999) {
        // No status line came at all: Wine reports a connection reset before the answer's head
        // as a sent request with status 0.
        error = ERROR_INTERNET_CONNECTION_ABORTED;
        failedCall = "HttpSendRequestA";
    }
    // Asked for a whole count, InternetReadFile waits for all of it; asking what has arrived
    // first makes each call wait for one arrival only, so a helper given up on during a slow
    // drip lets go of its request soon after.
    while (failedCall == nullptr && kept < kMaxBodyBytes && !exchange->Abandoned()) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
            failed("InternetQueryDataAvailable");
            break;
        }
        if (available == 0) {
            break;  // the end of the body
        }
        const DWORD wanted = std::min(available, static_cast<DWORD>(kMaxBodyBytes - kept));
        DWORD got = 0;
        if (!InternetReadFile(request, body.data() + kept, wanted, &got)) {
            failed("InternetReadFile");
            break;
        }
        if (got == 0) {
            break;
        }
        kept += got;
    }
    if (failedCall == nullptr && kept < kMaxBodyBytes && !exchange->Abandoned() &&
        EndedShortOfItsLength(request, kept)) {
        // The connection closed inside the body: half a number could read as a whole one.
        error = ERROR_INTERNET_CONNECTION_ABORTED;
        failedCall = "InternetReadFile";
    }
    body.resize(kept);
    {
        std::lock_guard lock(exchange->mutex);
        exchange->done = true;
        exchange->error = error;
        exchange->failedCall = failedCall;
        exchange->status = status;
        exchange->body = std::move(body);
    }
    exchange->changed.notify_all();
}

struct ConnectionShared;

struct SessionShared {
    std::uint32_t context = 1;
    InternetTimeouts timeouts;
    DWORD openError = 0;  // when InternetOpenA failed
    std::atomic<bool> closed{false};
    std::mutex mutex;  // guards handle and connections
    std::shared_ptr<Handle> handle;
    std::set<ConnectionShared*> connections;
};

struct ConnectionShared {
    std::shared_ptr<SessionShared> session;
    std::atomic<bool> closed{false};
    std::mutex mutex;  // guards handle and running
    std::shared_ptr<Handle> handle;
    std::shared_ptr<Exchange> running;

    ~ConnectionShared() {
        std::lock_guard lock(session->mutex);
        session->connections.erase(this);
    }

    bool Cancelled() const { return closed.load() || session->closed.load(); }

    // Wakes the caller waiting for a running exchange; it then sees Cancelled().
    void Wake() {
        std::shared_ptr<Exchange> exchange;
        {
            std::lock_guard lock(mutex);
            exchange = running;
        }
        if (exchange) {
            // Taking the lock orders this after the waiter's check of Cancelled().
            { std::lock_guard lock(exchange->mutex); }
            exchange->changed.notify_all();
        }
    }

    std::shared_ptr<Handle> ConnectHandle() {
        std::lock_guard lock(mutex);
        return handle;
    }
};

void SetTimeout(HINTERNET request, DWORD option, std::chrono::milliseconds value) {
    DWORD milliseconds = static_cast<DWORD>(value.count());
    if (!InternetSetOptionA(request, option, &milliseconds, sizeof milliseconds)) {
        ThrowLastError("InternetSetOptionA");
    }
}

// ---- request -----------------------------------------------------------------------------

struct Request final : CHttpFile::Impl {
    std::shared_ptr<ConnectionShared> connection;
    std::shared_ptr<Handle> request;  // empty once closed
    std::shared_ptr<Exchange> exchange;

    bool AddRequestHeaders(std::string_view block, std::uint32_t flags) override;
    // Closes the handle now, or when a helper given up on is done with it.
    void Release() override { request.reset(); }

    // The handle, for a call from the caller's thread.
    HINTERNET Usable() const {
        if (!request) {
            ThrowClosed();
        }
        if (exchange && !exchange->Done()) {
            // a helper given up on still has a call on it
            throw CInternetException(kErrorIncorrectHandleState, "the request is still busy");
        }
        return request->Get();
    }

    void Send() override {
        Usable();
        if (connection->Cancelled()) {
            throw CInternetException(kErrorOperationCancelled, "the connection is closed");
        }
        answer.Forget();

        const auto deadline =
            std::chrono::steady_clock::now() + connection->session->timeouts.exchange;
        auto current = std::make_shared<Exchange>();
        current->request = request;
        exchange = current;
        {
            std::lock_guard lock(connection->mutex);
            connection->running = current;
        }
        try {
            std::thread([current] { RunExchange(current); }).detach();
        } catch (const std::system_error& failure) {
            std::lock_guard lock(connection->mutex);
            connection->running.reset();
            exchange.reset();
            throw CInternetException(kErrorInternal,
                                     std::string("cannot start the exchange: ") + failure.what());
        }

        std::unique_lock lock(current->mutex);
        current->changed.wait_until(lock, deadline,
                                    [&] { return current->done || connection->Cancelled(); });
        const bool done = current->done;
        current->abandoned = !done;
        const DWORD error = current->error;
        const bool cancelled = connection->Cancelled();
        const bool late = std::chrono::steady_clock::now() >= deadline;
        lock.unlock();
        {
            std::lock_guard connectionLock(connection->mutex);
            connection->running.reset();
        }

        if (cancelled && (!done || error != 0)) {
            throw CInternetException(kErrorOperationCancelled, "the exchange was cancelled");
        }
        // A call that fails once the deadline has passed (under Wine a receive timeout reads as
        // a broken connection) failed because of the deadline.
        if (!done || (error != 0 && late)) {
            throw CInternetException(kErrorTimeout, "the exchange passed its deadline");
        }
        if (error != 0) {
            throw CInternetException(error, Describe(current->failedCall, error));
        }
        answer.Hold(current->status, std::move(current->body));
    }
};

bool Request::AddRequestHeaders(std::string_view block, std::uint32_t flags) {
    const HINTERNET handle = Usable();
    const bool ifNew = (flags & kHttpAddReqFlagAddIfNew) != 0;
    const DWORD modifiers = ifNew ? HTTP_ADDREQ_FLAG_ADD_IF_NEW : HTTP_ADDREQ_FLAG_ADD;
    // One call per line: WinINet stops a block at its first line that fails, and a line left
    // out because its name is already there fails. A line refused for another reason makes the
    // answer false but fails nothing: the request goes out with the lines that were taken.
    bool refused = false;
    const bool named =
        http_shared::ForEachHeaderLine(block, [&](const http_shared::HeaderLine& header) {
            const std::string text(header.line);
            if (!HttpAddRequestHeadersA(handle, text.c_str(), static_cast<DWORD>(text.size()),
                                        modifiers)) {
                const DWORD error = GetLastError();
                // Windows says the name is already there; Wine calls it an invalid header.
                const bool present =
                    error == ERROR_HTTP_HEADER_ALREADY_EXISTS || error == ERROR_HTTP_INVALID_HEADER;
                refused = refused || !(ifNew && present);
            }
        });
    return named && !refused;
}

// ---- connection --------------------------------------------------------------------------

struct Connection final : CHttpConnection::Impl {
    std::shared_ptr<ConnectionShared> shared;

    std::unique_ptr<CHttpFile> OpenRequest(int verb, const std::string& objectPath,
                                           std::uint32_t flags) override;
    void Close() override {
        if (shared->closed.exchange(true)) {
            return;
        }
        shared->Wake();
        std::lock_guard lock(shared->mutex);
        shared->handle.reset();
    }
};

std::unique_ptr<CHttpFile> Connection::OpenRequest(int verb, const std::string& objectPath,
                                                   std::uint32_t flags) {
    // Our own reference keeps the connection's handle open through the call, whatever Close()
    // does meanwhile.
    const std::shared_ptr<Handle> connect = shared->ConnectHandle();
    if (!connect || shared->Cancelled()) {
        ThrowClosed();
    }
    if (verb != kHttpVerbGet) {
        throw CInternetException(kErrorInternal, "only GET is supported");
    }
    const std::string path = objectPath.starts_with('/') ? objectPath : "/" + objectPath;
    const HINTERNET request = HttpOpenRequestA(connect->Get(), "GET", path.c_str(), nullptr,
                                               nullptr, nullptr, flags, shared->session->context);
    if (request == nullptr) {
        ThrowLastError("HttpOpenRequestA");
    }
    auto impl = std::make_unique<Request>();
    impl->connection = shared;
    impl->request = std::make_shared<Handle>(request, connect);
    // On the request handle: Wine ignores a receive timeout set on the session. Each bounds one
    // call only; the exchange's own deadline is kept by SendRequest.
    const InternetTimeouts& timeouts = shared->session->timeouts;
    SetTimeout(request, INTERNET_OPTION_CONNECT_TIMEOUT, timeouts.connect);
    SetTimeout(request, INTERNET_OPTION_SEND_TIMEOUT, timeouts.exchange);
    SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts.exchange);
    return std::make_unique<CHttpFile>(std::move(impl));
}

// ---- session -----------------------------------------------------------------------------

struct Session final : CInternetSession::Impl {
    std::shared_ptr<SessionShared> session;

    std::unique_ptr<CHttpConnection> GetHttpConnection(const std::string& host,
                                                       std::uint16_t port) override;
    void Close() override {
        if (session->closed.exchange(true)) {
            return;
        }
        std::lock_guard lock(session->mutex);
        for (ConnectionShared* connection : session->connections) {
            connection->Wake();
        }
        session->handle.reset();
    }
};

std::unique_ptr<CHttpConnection> Session::GetHttpConnection(const std::string& host,
                                                            std::uint16_t port) {
    std::shared_ptr<Handle> parent;
    {
        std::lock_guard lock(session->mutex);
        parent = session->handle;
    }
    if (session->closed.load()) {
        ThrowClosed();
    }
    if (!parent) {
        throw CInternetException(session->openError, Describe("InternetOpenA", session->openError));
    }
    if (host.empty()) {
        return nullptr;
    }
    // For HTTP this only records the server; the first request contacts it.
    const HINTERNET connect =
        InternetConnectA(parent->Get(), host.c_str(),
                         port == 0 ? static_cast<INTERNET_PORT>(INTERNET_DEFAULT_HTTP_PORT) : port,
                         nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, session->context);
    if (connect == nullptr) {
        ThrowLastError("InternetConnectA");
    }
    auto shared = std::make_shared<ConnectionShared>();
    shared->session = session;
    shared->handle = std::make_shared<Handle>(connect, std::move(parent));
    {
        std::lock_guard lock(session->mutex);
        session->connections.insert(shared.get());
    }
    auto impl = std::make_unique<Connection>();
    impl->shared = std::move(shared);
    return std::make_unique<CHttpConnection>(std::move(impl));
}

}  // namespace

CInternetSession::CInternetSession(const std::string& agent, std::uint32_t context,
                                   std::uint32_t accessType, InternetTimeouts timeouts) {
    auto shared = std::make_shared<SessionShared>();
    shared->context = context;
    shared->timeouts = timeouts;
    const HINTERNET session = InternetOpenA(agent.c_str(), accessType, nullptr, nullptr, 0);
    if (session != nullptr) {
        shared->handle = std::make_shared<Handle>(session, nullptr);
    } else {
        // The session is a static object: raised here, this would end the program before it
        // could say so. The first connection raises it instead.
        const DWORD error = GetLastError();
        shared->openError = error != 0 ? error : kErrorInternal;
    }
    auto impl = std::make_unique<Session>();
    impl->session = std::move(shared);
    impl_ = std::move(impl);
}

}  // namespace zephra::platform
