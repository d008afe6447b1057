// The HTTP layer on libcurl. One easy handle in its own multi handle per connection, so the
// connection stays open from poll to poll and another thread can wake a running exchange.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/common/http_shared.h"
#include "platform/http.h"

namespace zephra::platform {
namespace {

struct ConnectionShared;

// What the session's connections share: the agent, the deadlines, and the means to end every
// running exchange at once.
struct SessionShared {
    std::string agent;
    bool direct = false;
    InternetTimeouts timeouts;
    // Set once by the session's Close and read without the mutex by whichever threads run
    // exchanges.
    std::atomic<bool> closed{false};
    std::mutex mutex;  // guards connections
    // Raw pointers that own nothing. GetHttpConnection adds each one and ~ConnectionShared removes
    // it, both under the mutex, so an entry found under the lock still points to a live object.
    std::set<ConnectionShared*> connections;
};

// Owned jointly by a CHttpConnection and the requests opened from it, so the curl handles outlive
// a connection object that is destroyed while a request still exists.
struct ConnectionShared {
    std::shared_ptr<SessionShared> session;
    std::string baseUrl;  // "http://host:port"
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::atomic<bool> closed{false};

    ~ConnectionShared() {
        {
            // Leaving the set comes first: once it is done, the session's Close can no longer call
            // Wake on a multi handle that is about to be freed. Erasing is harmless when the
            // object was never inserted, as after a failed curl_easy_init.
            std::lock_guard lock(session->mutex);
            session->connections.erase(this);
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }

    // Either flag is enough: closing the session cancels the exchanges of all its connections,
    // closing one connection only its own.
    bool Cancelled() const { return closed.load() || session->closed.load(); }

    // Safe from any thread: curl_multi_wakeup is, and the handle lives as long as this object.
    void Wake() const { curl_multi_wakeup(multi); }
};

void EnsureCurlInitialised() {
    // curl_global_init must finish before other curl calls; call_once makes sessions created at
    // the same time on several threads wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::uint32_t ErrorForCurl(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return kErrorTimeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kErrorNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return kErrorCannotConnect;
        case CURLE_ABORTED_BY_CALLBACK:
            return kErrorOperationCancelled;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return kErrorConnectionReset;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return kErrorConnectionAborted;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_BAD_CONTENT_ENCODING:
            return kErrorInvalidServerResponse;
        case CURLE_URL_MALFORMAT:
            return kErrorInvalidUrl;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kErrorUnrecognizedScheme;
        // Codes without a closer match end here, including the CURLE_FAILED_INIT that Transfer
        // returns when the multi handle fails.
        default:
            return kErrorInternal;
    }
}

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

[[noreturn]] void ThrowClosed() {
    throw CInternetException(kErrorIncorrectHandleState, "the HTTP object is closed");
}

}  // namespace

// ---- request -----------------------------------------------------------------------------

struct CHttpFile::Impl {
    std::shared_ptr<ConnectionShared> connection;
    std::string url;
    std::uint32_t flags = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    // Concerns this request alone; the connection has its own flag and can go on serving other
    // requests.
    bool closed = false;
    std::string received;  // of the running exchange, at most kMaxBodyBytes
    bool bodyCut = false;
    http_shared::HeldAnswer answer;

    bool HasHeader(std::string_view name) const {
        return std::any_of(headers.begin(), headers.end(),
                           [&](const auto& header) { return SameName(header.first, name); });
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::size_t total = size * count;
        // Cannot wrap below zero, since received never grows past kMaxBodyBytes. With 10 bytes of
        // room and a block of 16, 10 are kept and 10 is returned, which curl reports as
        // CURLE_WRITE_ERROR; Send recognises that case by bodyCut. A body that fits exactly leaves
        // bodyCut false.
        const std::size_t room = kMaxBodyBytes - self->received.size();
        const std::size_t kept = std::min(total, room);
        self->received.append(data, kept);
        if (kept < total) {
            self->bodyCut = true;  // the short count ends the transfer: the rest is not wanted
        }
        return kept;
    }

    // A nonzero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, so a cancel is
    // also noticed inside curl_multi_perform.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Impl*>(user)->connection->Cancelled() ? 1 : 0;
    }

    // curl stores the pointers to the header list, the error text and this object without copying
    // what they point to, so all of them must stay valid until Transfer has returned.
    void Configure(curl_slist* headerList, char* errorText) {
        CURL* easy = connection->easy;
        const SessionShared& session = *connection->session;
        // Keeps the live connection and caches, drops the previous request's options.
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Plain http only, for the first address and for redirects alike: a redirect to https ends
        // in CURLE_UNSUPPORTED_PROTOCOL, which callers see as kErrorUnrecognizedScheme.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
        // Keeps curl from using signals for its timeouts, which would affect the whole process
        // while exchanges run on several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // A name lookup that hangs would otherwise hold a cancelled or timed-out exchange until
        // the resolver gives up; its thread is left to finish on its own.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        // The session's agent applies only where the request carries no User-Agent of its own.
        if (!HasHeader("User-Agent") && !session.agent.empty()) {
            curl_easy_setopt(easy, CURLOPT_USERAGENT, session.agent.c_str());
        }
        const bool follow = (flags & kInternetFlagNoAutoRedirect) == 0;
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
        // The connection kept from the previous exchange is reused only when the request carries
        // kInternetFlagExistingConnect; otherwise curl opens a new one.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT,
                         (flags & kInternetFlagExistingConnect) != 0 ? 0L : 1L);
        if (session.direct) {
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(session.timeouts.connect.count()));
        // The whole exchange; no low-speed rule, which would cut a late but timely answer.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(session.timeouts.exchange.count()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // The progress callback is off by default; without this line OnProgress would not be
        // called.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    }

    // Runs the transfer on the connection's multi handle until it ends or is cancelled.
    CURLcode Transfer() {
        CURLM* multi = connection->multi;
        if (curl_multi_add_handle(multi, connection->easy) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
        CURLcode result = CURLE_OK;
        bool done = false;
        while (!done) {
            // Checked at the top of every round. Close sets its flag before it wakes the handle,
            // so when the poll below returns because of that wake, this test already sees the
            // flag.
            if (connection->Cancelled()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            // The result is copied out at once, because the message becomes invalid when the easy
            // handle is removed from the multi handle.
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            }
            // Returns early on socket activity, a curl timer or a wake; 1000 ms is merely the
            // longest sleep. A wake that arrives before the poll starts is not lost, since it
            // makes the next poll return immediately.
            if (!done && curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        // Every way out of the loop passes here. An easy handle still attached would make
        // curl_multi_add_handle fail for the next request on this connection.
        curl_multi_remove_handle(multi, connection->easy);
        return result;
    }

    void Send() {
        if (closed) {
            ThrowClosed();
        }
        if (connection->Cancelled()) {
            throw CInternetException(kErrorOperationCancelled, "the connection is closed");
        }
        // The old answer goes before anything can fail, so after an exception a status or body of
        // the previous exchange cannot be mistaken for this one's.
        answer.Forget();
        received.clear();
        bodyCut = false;

        curl_slist* headerList = nullptr;
        for (const auto& [name, value] : headers) {
            // "Name;" is how curl sends a header with an empty value ("Name:" would remove it).
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            // curl copies the line, so the temporary string may go. On failure it returns null and
            // leaves the old list as it was, which is why that list is freed here.
            curl_slist* extended = curl_slist_append(headerList, line.c_str());
            if (extended == nullptr) {
                curl_slist_free_all(headerList);
                throw CInternetException(kErrorInternal, "out of memory");
            }
            headerList = extended;
        }
        // Zeroed so that an empty first character afterwards means curl had no detail to add.
        char errorText[CURL_ERROR_SIZE] = {};
        Configure(headerList, errorText);
        const CURLcode result = Transfer();
        // The easy handle outlives this call, while errorText is on this stack frame and the list
        // is freed next; neither pointer may remain in the handle.
        curl_easy_setopt(connection->easy, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(connection->easy, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headerList);

        // A write error counts as success only when OnBody caused it. The caller then gets the
        // first kMaxBodyBytes of the body with the server's status.
        const bool cutOnPurpose = result == CURLE_WRITE_ERROR && bodyCut;
        if (result != CURLE_OK && !cutOnPurpose) {
            received.clear();
            // Asked before the curl code is translated, so a cancelled exchange reports
            // kErrorOperationCancelled whatever error curl happened to end with.
            if (connection->Cancelled()) {
                throw CInternetException(kErrorOperationCancelled, "the exchange was cancelled");
            }
            std::string message = curl_easy_strerror(result);
            if (errorText[0] != '\0') {
                message += ": ";
                message += errorText;
            }
            throw CInternetException(ErrorForCurl(result), message);
        }
        long code = 0;
        curl_easy_getinfo(connection->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code == 0) {
            throw CInternetException(kErrorInvalidServerResponse, "no status from the server");
        }
        answer.Hold(static_cast<std::uint32_t>(code), std::move(received));
    }
};

CHttpFile::CHttpFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CHttpFile::~CHttpFile() {
    Close();
}

bool CHttpFile::AddRequestHeaders(std::string_view block, std::uint32_t flags) {
    if (m_impl->closed) {
        ThrowClosed();
    }
    return http_shared::ForEachHeaderLine(block, [&](const http_shared::HeaderLine& header) {
        // With the add-if-new flag a name already present, in whatever case, keeps its first
        // value; that includes lines added earlier from the same block. Without the flag the
        // header is appended, and a repeated name is sent twice.
        if ((flags & kHttpAddReqFlagAddIfNew) != 0 && m_impl->HasHeader(header.name)) {
            return;
        }
        m_impl->headers.emplace_back(std::string(header.name), std::string(header.value));
    });
}

void CHttpFile::SendRequest() {
    m_impl->Send();
}

bool CHttpFile::QueryInfoStatusCode(std::uint32_t& status) const {
    // A closed request answers false here, whereas Read and SendRequest throw.
    return !m_impl->closed && m_impl->answer.Status(status);
}

std::size_t CHttpFile::Read(void* buffer, std::size_t maxBytes) {
    if (m_impl->closed) {
        ThrowClosed();
    }
    return m_impl->answer.Read(buffer, maxBytes);
}

void CHttpFile::Close() {
    // Drops the held answer but leaves the connection alone, which the next request may want to
    // reuse.
    if (m_impl) {
        m_impl->closed = true;
        m_impl->answer.Forget();
    }
}

// ---- connection --------------------------------------------------------------------------

struct CHttpConnection::Impl {
    std::shared_ptr<ConnectionShared> shared;
};

CHttpConnection::CHttpConnection(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CHttpConnection::~CHttpConnection() {
    Close();
}

// Only assembles the request; nothing goes over the network until SendRequest. A closed connection
// or session throws, as does any verb other than GET.
std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(int verb, const std::string& objectPath,
                                                        std::uint32_t flags) {
    const auto& shared = m_impl->shared;
    if (shared->Cancelled()) {
        ThrowClosed();
    }
    if (verb != kHttpVerbGet) {
        throw CInternetException(kErrorInternal, "only GET is supported");
    }
    auto impl = std::make_unique<CHttpFile::Impl>();
    impl->connection = shared;
    impl->flags = flags;
    impl->url = shared->baseUrl;
    impl->url += objectPath.starts_with('/') ? objectPath : "/" + objectPath;
    if ((flags & kInternetFlagReload) != 0) {
        // curl keeps no cache of its own; these keep a proxy on the way from answering from one.
        impl->headers.emplace_back("Cache-Control", "no-cache");
        impl->headers.emplace_back("Pragma", "no-cache");
    }
    return std::make_unique<CHttpFile>(std::move(impl));
}

void CHttpConnection::Close() {
    // The exchange lets only the first call wake the handle, and sets the flag beforehand so the
    // woken transfer finds it. The handles are not freed here, since a running request may still
    // use them; that happens when the last owner lets go.
    if (m_impl && !m_impl->shared->closed.exchange(true)) {
        m_impl->shared->Wake();
    }
}

// ---- session -----------------------------------------------------------------------------

struct CInternetSession::Impl {
    std::shared_ptr<SessionShared> shared;
};

CInternetSession::CInternetSession(const std::string& agent, std::uint32_t /*context*/,
                                   std::uint32_t accessType, InternetTimeouts timeouts)
    : m_impl(std::make_unique<Impl>()) {
    // Must precede the first curl_easy_init, which GetHttpConnection can reach only through a
    // constructed session.
    EnsureCurlInitialised();
    m_impl->shared = std::make_shared<SessionShared>();
    m_impl->shared->agent = agent;
    m_impl->shared->direct = accessType == kInternetOpenTypeDirect;
    m_impl->shared->timeouts = timeouts;
}

CInternetSession::~CInternetSession() {
    Close();
}

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const std::string& host,
                                                                     std::uint16_t port) {
    const auto& session = m_impl->shared;
    if (session->closed.load()) {
        ThrowClosed();
    }
    // An empty host yields a null pointer rather than an exception, so callers have to test the
    // result.
    if (host.empty()) {
        return nullptr;
    }
    auto shared = std::make_shared<ConnectionShared>();
    shared->session = session;
    shared->easy = curl_easy_init();
    shared->multi = curl_multi_init();
    // If just one of the two was made, ~ConnectionShared frees it while the exception leaves.
    if (shared->easy == nullptr || shared->multi == nullptr) {
        throw CInternetException(kErrorInternal, "libcurl could not make a handle");
    }
    {
        // A Close that slips in between the test above and this insertion misses the wake, but
        // does no harm: the new connection reads the session's closed flag before it sends.
        std::lock_guard lock(session->mutex);
        session->connections.insert(shared.get());
    }
    // A numeric IPv6 address goes in brackets.
    const bool ipv6 = host.find(':') != std::string::npos && !host.starts_with('[');
    shared->baseUrl =
        "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port == 0 ? 80 : port);
    auto impl = std::make_unique<CHttpConnection::Impl>();
    impl->shared = std::move(shared);
    return std::make_unique<CHttpConnection>(std::move(impl));
}

void CInternetSession::Close() {
    if (!m_impl || m_impl->shared->closed.exchange(true)) {
        return;
    }
    // Held during all the wakes, so a connection being destroyed on another thread waits in its
    // destructor until its handle has been used for the last time.
    std::lock_guard lock(m_impl->shared->mutex);
    for (const ConnectionShared* connection : m_impl->shared->connections) {
        connection->Wake();
    }
}

}  // namespace zephra::platform
