/*
 * Opens TCP connections under a deadline and lets another thread cut the wait short. Connect gets
 * the addresses from the Resolver, tries them in list order on non-blocking sockets and returns
 * the first that connects; FirstAddress stops at the address text. Both lookups and connects wait
 * in Wait, which polls their descriptor together with wakeFd, so cancelling and timing out work
 * alike for the two. Name lookups run on detached threads that share a Lookup with the Resolver
 * and signal its eventfd when done.
 */
#include "platform/posix/http_net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/http.h"

namespace zephra::platform::http_net {

// A lookup on a thread of its own. getaddrinfo cannot be interrupted, so a caller that stops
// waiting leaves the thread to finish alone; whichever side ends last frees this.
struct Lookup {
    // Guards error and result, which the lookup thread fills in and Resolve reads after ready has
    // fired.
    std::mutex mutex;
    int error = EAI_SYSTEM;
    addrinfo* result = nullptr;
    Descriptor ready{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    // Frees the list only if nobody took it: Resolve leaves result null when it hands the list on,
    // so it is never freed twice.
    ~Lookup() {
        if (result != nullptr) {
            freeaddrinfo(result);
        }
    }
};

namespace {

addrinfo Hints(int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | flags;
    return hints;
}

[[noreturn]] void NotResolved(const std::string& host, int error) {
    throw CInternetException(kErrorNameNotResolved,
                             "cannot resolve " + host + ": " + gai_strerror(error));
}

std::shared_ptr<const addrinfo> Owned(addrinfo* list) {
    return std::shared_ptr<const addrinfo>(
        list, [](const addrinfo* a) { freeaddrinfo(const_cast<addrinfo*>(a)); });
}

std::shared_ptr<Lookup> StartLookup(const std::string& host, const std::string& service) {
    auto lookup = std::make_shared<Lookup>();
    if (!lookup->ready.Valid()) {
        throw CInternetException(kErrorInternal, std::string("eventfd: ") + std::strerror(errno));
    }
    try {
        // The thread holds copies of the names and a share of the Lookup, because Resolve may
        // throw on a timeout or cancel and be gone before getaddrinfo returns.
        std::thread([lookup, host, service] {
            const addrinfo hints = Hints(0);
            addrinfo* result = nullptr;
            const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
            std::lock_guard lock(lookup->mutex);
            lookup->error = error;
            lookup->result = result;
            // Nobody reads this count back, so ready stays readable: a lookup that ends between
            // two exchanges lets the next Wait return at once.
            const std::uint64_t one = 1;
            (void)!write(lookup->ready.Get(), &one, sizeof one);
        }).detach();
    } catch (const std::system_error& error) {
        throw CInternetException(kErrorInternal, std::string("no lookup thread: ") + error.what());
    }
    return lookup;
}

}  // namespace

Resolver::Resolver() = default;
Resolver::~Resolver() = default;

std::shared_ptr<const addrinfo> Resolver::Resolve(const std::string& host, std::uint16_t port,
                                                  int wakeFd, Clock::time_point deadline) {
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    // An address needs no lookup, and the data server usually is one.
    const addrinfo numeric = Hints(AI_NUMERICHOST);
    if (getaddrinfo(host.c_str(), service.c_str(), &numeric, &found) == 0) {
        return Owned(found);
    }
    // The port is part of the key because the addresses found carry it: "a 80" and "a 81" are two
    // lookups.
    const std::string wanted = host + " " + service;
    if (running_ && runningFor_ != wanted) {
        // Another name's lookup still runs (the proxy setting changed): it ends first.
        Wait(running_->ready.Get(), POLLIN, wakeFd, deadline);
        running_.reset();
    }
    if (!running_) {
        running_ = StartLookup(host, service);
        runningFor_ = wanted;
    }
    // Given up on, the lookup stays ours, for the next exchange to wait for.
    Wait(running_->ready.Get(), POLLIN, wakeFd, deadline);
    // Taken out of running_ before the error check, so a failed lookup is not kept and the next
    // call starts a new one. Declared before the lock, so that the mutex outlives it.
    const std::shared_ptr<Lookup> lookup = std::exchange(running_, nullptr);
    std::lock_guard lock(lookup->mutex);
    if (lookup->error != 0) {
        NotResolved(host, lookup->error);
    }
    return Owned(std::exchange(lookup->result, nullptr));
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int Descriptor::Release() {
    return std::exchange(fd_, -1);
}

void Descriptor::Reset() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

// Returns on any event of the socket, errors and hang-ups included, so the caller must still find
// out what happened. A passed deadline throws even if the socket is ready, and a cancel wins over
// a ready socket.
void Wait(int socket, short events, int wakeFd, Clock::time_point deadline) {
    while (true) {
        // Worked out anew on each pass, so interrupted polls do not stretch the deadline.
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            throw CInternetException(kErrorTimeout, "the server took too long");
        }
        // Rounded up, so that the wait never wakes just before the deadline and spins.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd watched[2] = {{socket, events, 0}, {wakeFd, POLLIN, 0}};
        // The cap keeps the count within an int: with 90 s left, this polls for 60 s and the next
        // pass for the rest.
        const int ready = poll(watched, 2, static_cast<int>(std::min<long long>(ms, 60000)));
        if (ready < 0 && errno != EINTR) {
            throw CInternetException(kErrorInternal, std::string("poll: ") + std::strerror(errno));
        }
        if (ready > 0 && watched[1].revents != 0) {
            throw CInternetException(kErrorOperationCancelled, "the exchange was cancelled");
        }
        if (ready > 0 && watched[0].revents != 0) {
            return;
        }
    }
}

Descriptor Connect(Resolver& resolver, const std::string& host, std::uint16_t port, int wakeFd,
                   Clock::time_point deadline) {
    const std::shared_ptr<const addrinfo> addresses =
        resolver.Resolve(host, port, wakeFd, deadline);
    // Counts the addresses still to try, the current one included. With three and 30 s, the first
    // may take 10 s; if it is refused at once, the second may take 15 s.
    std::size_t left = 0;
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
        ++left;
    }
    int lastError = ECONNREFUSED;
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next, --left) {
        Descriptor socket(
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!socket.Valid()) {
            lastError = errno;
            continue;
        }
        if (connect(socket.Get(), a->ai_addr, a->ai_addrlen) == 0) {
            return socket;
        }
        if (errno != EINPROGRESS) {
            lastError = errno;
            continue;
        }
        // Each address has its share of the time left, so that one that swallows the attempt
        // leaves time for the next.
        const Clock::time_point mine =
            left > 1 ? Clock::now() + (deadline - Clock::now()) / static_cast<int>(left) : deadline;
        try {
            Wait(socket.Get(), POLLOUT, wakeFd, mine);
        } catch (const CInternetException& error) {
            // Only a timeout with addresses left moves on to the next; a cancel, or the last
            // address running out of time, ends the whole attempt.
            if (error.m_dwError != kErrorTimeout || left == 1) {
                throw;
            }
            lastError = ETIMEDOUT;
            continue;
        }
        // Writable only means that the attempt has ended; SO_ERROR holds its outcome, 0 when
        // connected.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            error = errno;
        }
        if (error == 0) {
            return socket;
        }
        lastError = error;
    }
    throw CInternetException(kErrorCannotConnect, "cannot connect to " + host + " port " +
                                                      std::to_string(port) + ": " +
                                                      std::strerror(lastError));
}

std::string FirstAddress(Resolver& resolver, const std::string& host, std::uint16_t port,
                         int wakeFd, Clock::time_point deadline) {
    const std::shared_ptr<const addrinfo> addresses =
        resolver.Resolve(host, port, wakeFd, deadline);
    char text[INET6_ADDRSTRLEN] = {};
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
        const void* bytes = nullptr;
        if (a->ai_family == AF_INET) {
            bytes = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        } else if (a->ai_family == AF_INET6) {
            bytes = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
        }
        if (bytes != nullptr && inet_ntop(a->ai_family, bytes, text, sizeof text) != nullptr) {
            return text;
        }
    }
    throw CInternetException(kErrorNameNotResolved, "no address for " + host);
}

// Meant for an idle connection, where no answer is due: waiting bytes, an end of stream, an error
// and a failed poll all count as dead. Does not block.
bool LooksDead(int socket) {
    pollfd watched{socket, POLLIN, 0};
    return poll(&watched, 1, 0) != 0;
}

}  // namespace zephra::platform::http_net
