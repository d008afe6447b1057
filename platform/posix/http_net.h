// Sockets for the HTTP layer: name lookup, connect, and waiting on a socket, each bounded by a
// deadline and ended early by the exchange's wake descriptor (an eventfd that Close() signals).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct addrinfo;

namespace zephra::platform::http_net {

using Clock = std::chrono::steady_clock;

// A descriptor owned alone.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Reset();

  private:
    int fd_ = -1;
};

// Until the socket is ready for events. Raises kErrorOperationCancelled when wakeFd fires and
// kErrorTimeout at the deadline.
void Wait(int socket, short events, int wakeFd, Clock::time_point deadline);

struct Lookup;

// The name lookups of one connection, made by the thread running its exchange. getaddrinfo
// cannot be interrupted: an exchange that stops waiting leaves its lookup running, and the next
// exchange waits for that one and takes its answer instead of starting another, so that a name
// server that never answers costs one thread, not one for each poll.
class Resolver {
  public:
    Resolver();
    ~Resolver();
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // The addresses of host (a name, or a numeric IPv4 or IPv6 address) and port. Raises
    // kErrorNameNotResolved, kErrorTimeout or kErrorOperationCancelled.
    std::shared_ptr<const addrinfo> Resolve(const std::string& host, std::uint16_t port, int wakeFd,
                                            Clock::time_point deadline);

  private:
    std::shared_ptr<Lookup> running_;  // the lookup outstanding, if any
    std::string runningFor_;           // its host and port
};

// A connected non-blocking TCP socket to host (a name, or a numeric IPv4 or IPv6 address) and
// port. Raises kErrorNameNotResolved, kErrorCannotConnect, kErrorTimeout or
// kErrorOperationCancelled.
Descriptor Connect(Resolver& resolver, const std::string& host, std::uint16_t port, int wakeFd,
                   Clock::time_point deadline);

// The first address of host as text, for a SOCKS proxy that is to be given addresses.
std::string FirstAddress(Resolver& resolver, const std::string& host, std::uint16_t port,
                         int wakeFd, Clock::time_point deadline);

// Whether a kept connection has been closed by the peer (or holds bytes nobody asked for).
bool LooksDead(int socket);

}  // namespace zephra::platform::http_net
