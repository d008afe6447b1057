// A weather station's web server on loopback, for the demo and the tests: it serves
// /WX/livedata.txt with a plausible reading and /WX/wind.htm, and can be told to misbehave.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/text_scan.h"

namespace {

// Runs a small HTTP server on a loopback address, with one thread for each accepted connection.
// Command-line options form a base set of behaviours, and each request lays the control file over
// a copy of them, so a test can change the answers while the server runs. A request's head is read
// and logged, then turned into an answer that goes out either as proper HTTP or through one of the
// deliberately broken senders. The connection threads share the weather state and the log, each
// behind its own mutex. One stop flag, set by the signal thread, ends the waits and loops.
constexpr const char* kUsage =
    "usage: station [--port N] [--host ADDR] [--speed N] [--stale-minutes N]\n"
    "               [--body-file PATH] [--status N] [--delay-ms N] [--drip-ms N]\n"
    "               [--body-size N] [--empty-body] [--zero-led-body] [--zero-byte-at N]\n"
    "               [--redirect] [--redirect-loop] [--reset] [--never-answer]\n"
    "               [--endless-headers] [--continue-loop] [--endless-chunks] [--short-body]\n"
    "               [--no-status-line] [--interim-flood] [--flood-ms N]\n"
    "               [--control-file PATH] [--log FILE]\n"
    "Serves /WX/livedata.txt and /WX/wind.htm on loopback. --port 0 picks a free port.\n"
    "Misbehaving answers to /WX/livedata.txt:\n"
    "  --zero-byte-at N   a zero byte put in the body at offset N\n"
    "  --redirect-loop    302 to the path asked for\n"
    "  --never-answer     the request is read and the connection held, with no answer\n"
    "  --endless-headers  a status line, then a header line every 10 ms, never the end\n"
    "  --continue-loop    'HTTP/1.1 100 Continue' every 10 ms, never the final answer\n"
    "  --endless-chunks   chunked: the body, then a 1 KiB chunk every 10 ms, never the last\n"
    "  --short-body       a Content-Length twice the body's (at least 1), the body, the close\n"
    "  --no-status-line   the body's bytes with no head, then the close\n"
    "  --interim-flood    'HTTP/1.1 100 Continue' answers with short header lines, as fast\n"
    "                     as the client takes them, never the final answer; for --flood-ms\n"
    "                     (default 60000), then the close\n"
    "Each request's head is logged as received, to stderr or the --log file, after a line\n"
    "'# at=MS active=N connection=K' (ms since start, requests being answered, connection).\n"
    "The control file holds key=value lines (speed, status, stale-minutes, body-file,\n"
    "delay-ms, drip-ms, body-size, zero-byte-at, flood-ms, and as 1 or 0: redirect, reset,\n"
    "empty-body, zero-led-body, redirect-loop, never-answer, endless-headers, continue-loop,\n"
    "endless-chunks, short-body, no-status-line, interim-flood), re-read on every request; a\n"
    "key given there overrides its option.\n";

// What shapes the answer to one request. The control file can change these while we run.
struct Behaviour {
    std::optional<int> speed;  // fixed speed; none: a changing one
    int status = 200;
    int staleMinutes = 0;
    std::string bodyFile;
    int delayMs = 0;
    int dripMs = 0;
    bool redirect = false;
    bool reset = false;
    std::optional<std::size_t> bodySize;
    bool emptyBody = false;
    bool zeroLedBody = false;
    std::optional<std::size_t> zeroByteAt;
    bool redirectLoop = false;
    // How the answer itself goes wrong; in this order when more than one is asked for.
    bool neverAnswer = false;
    bool endlessHeaders = false;
    bool continueLoop = false;
    bool endlessChunks = false;
    bool shortBody = false;
    bool noStatusLine = false;
    bool interimFlood = false;
    int floodMs = 60000;  // a client that never gives up still gets its close
};

// Filled once by ParseOptions and constant from then on, which is why the connection threads can
// read it through a reference without a lock.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8470;
    Behaviour behaviour;
    std::string controlFile;
    std::string logFile;
};

// Loops that wait on a socket look at this flag between polls of 100 ms, and sleepers in Pause are
// woken through the condition variable. The flag is changed while g_stopMutex is held, so a thread
// about to sleep cannot miss the change.
std::atomic<bool> g_stopping{false};
std::mutex g_stopMutex;
std::condition_variable g_stopSignal;

// Sleeps, but wakes at once when the station stops.
void Pause(int milliseconds) {
    std::unique_lock lock(g_stopMutex);
    // The predicate is tested before the wait as well as after each wake-up, so a call made once
    // the station is stopping returns at once, and a spurious wake-up does not cut the pause
    // short.
    g_stopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [] { return g_stopping.load(); });
}

class RequestLog {
  public:
    explicit RequestLog(const std::string& path) {
        if (!path.empty()) {
            // Append mode keeps the entries of earlier runs. A log that cannot be opened ends the
            // program with code 2 before it listens, while an empty path leaves file_ null, which
            // Write takes to mean stderr.
            file_ = std::fopen(path.c_str(), "a");
            if (file_ == nullptr) {
                std::fprintf(stderr, "station: cannot open log %s\n", path.c_str());
                std::exit(2);
            }
        }
    }
    ~RequestLog() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    // One entry: the request line, the header lines, an empty line.
    void Write(const std::string& entry) {
        // Connection threads log at the same time; holding the lock over both the write and the
        // flush keeps each entry in one piece. The flush lets another process read the entry while
        // the station is still running.
        std::lock_guard lock(mutex_);
        std::FILE* out = file_ != nullptr ? file_ : stderr;
        std::fwrite(entry.data(), 1, entry.size(), out);
        std::fflush(out);
    }

  private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

// The yes-or-no behaviours, each an option "--" NAME and a control-file key NAME.
const std::map<std::string, bool Behaviour::*>& Switches() {
    // Option parsing and the control file both look names up here, so a switch added to this map
    // works in both places, though the usage text has to be extended by hand. The map is built on
    // the first call and is read-only afterwards, so threads may search it together.
    static const std::map<std::string, bool Behaviour::*> switches = {
        {"redirect", &Behaviour::redirect},
        {"reset", &Behaviour::reset},
        {"empty-body", &Behaviour::emptyBody},
        {"zero-led-body", &Behaviour::zeroLedBody},
        {"redirect-loop", &Behaviour::redirectLoop},
        {"never-answer", &Behaviour::neverAnswer},
        {"endless-headers", &Behaviour::endlessHeaders},
        {"continue-loop", &Behaviour::continueLoop},
        {"endless-chunks", &Behaviour::endlessChunks},
        {"short-body", &Behaviour::shortBody},
        {"no-status-line", &Behaviour::noStatusLine},
        {"interim-flood", &Behaviour::interimFlood},
    };
    return switches;
}

bool ParseInt(const std::string& text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test because strtol then stops at the terminator, just as it does
    // after a complete number. Text such as "12x" stops at the x and is refused. The bounds keep
    // the result within int where long is wider. On failure value is left as it was.
    if (text.empty() || *end != '\0' || errno != 0 || parsed < -1000000000 || parsed > 1000000000) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool IsLoopback(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    return host == "::1" || host == "localhost";
}

// Does not return, and the parsing helpers rely on that: after a complaint they neither read a
// missing argument nor hand back a number that failed its check.
[[noreturn]] void Usage(const std::string& complaint) {
    if (!complaint.empty()) {
        std::cerr << "station: " << complaint << "\n";
    }
    std::cerr << kUsage;
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(name + " needs a value");
            }
            // Moves the outer loop's index on, so the value just taken is not looked at again as
            // an option name.
            return argv[++i];
        };
        // The smallest acceptable number depends on the option: --speed goes down to -1000 so that
        // odd readings can be served, --status starts at 100, and the counts and times start at 0.
        const auto number = [&](int minimum) {
            int parsed = 0;
            const std::string text = value();
            if (!ParseInt(text, parsed) || parsed < minimum) {
                Usage(name + ": not a number we can use: " + text);
            }
            return parsed;
        };
        if (name == "--port") {
            options.port = number(0);
            if (options.port > 65535) {
                Usage("--port: at most 65535");
            }
        } else if (name == "--host") {
            options.host = value();
        } else if (name == "--speed") {
            options.behaviour.speed = number(-1000);
        } else if (name == "--stale-minutes") {
            options.behaviour.staleMinutes = number(0);
        } else if (name == "--body-file") {
            options.behaviour.bodyFile = value();
        } else if (name == "--status") {
            options.behaviour.status = number(100);
        } else if (name == "--delay-ms") {
            options.behaviour.delayMs = number(0);
        } else if (name == "--drip-ms") {
            options.behaviour.dripMs = number(0);
        } else if (name == "--body-size") {
            options.behaviour.bodySize = static_cast<std::size_t>(number(0));
        } else if (name == "--zero-byte-at") {
            options.behaviour.zeroByteAt = static_cast<std::size_t>(number(0));
        } else if (name == "--flood-ms") {
            options.behaviour.floodMs = number(0);
        } else if (name.starts_with("--") && Switches().contains(name.substr(2))) {
            // The name is looked up without its two dashes, and the member pointer found there
            // picks the flag to set. An option can only turn a switch on; the control file can
            // also turn it off with 0.
            options.behaviour.*Switches().at(name.substr(2)) = true;
        } else if (name == "--control-file") {
            options.controlFile = value();
        } else if (name == "--log") {
            options.logFile = value();
        } else if (name == "--help" || name == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            Usage("unknown option " + name);
        }
    }
    // Checked after the loop, so it applies to the last --host given, wherever it stood among the
    // options.
    if (!IsLoopback(options.host)) {
        Usage("--host: loopback addresses only");
    }
    return options;
}

// The options, with the control file's lines laid over them.
Behaviour CurrentBehaviour(const Options& options) {
    // Works on a copy, because the options are shared between threads and must keep their starting
    // values. As the file is read afresh for each request, removing a key from it brings the
    // option's value back. A file that cannot be opened yields no lines, and the options stand
    // unchanged.
    Behaviour behaviour = options.behaviour;
    if (options.controlFile.empty()) {
        return behaviour;
    }
    std::ifstream control(options.controlFile);
    // A size key without a number clears it.
    const auto size = [](bool isNumber, int number) {
        return isNumber && number >= 0
                   ? std::optional<std::size_t>(static_cast<std::size_t>(number))
                   : std::nullopt;
    };
    std::string line;
    while (std::getline(control, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto equals = line.find('=');
        // Keys are compared exactly as written, without trimming: "speed=5" is taken, but "speed
        // =5" gives a key with a trailing blank that matches nothing. Unknown keys are passed over
        // silently, and when a key is repeated the last line wins.
        if (equals == std::string::npos || line.starts_with('#')) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string text = line.substr(equals + 1);
        int number = 0;
        const bool isNumber = ParseInt(text, number);
        if (key == "speed") {
            // Anything that is not a number, such as "speed=auto", drops a fixed speed given on
            // the command line and returns to the changing wind. The plain number keys below
            // instead ignore such a line and keep what they had.
            behaviour.speed = isNumber ? std::optional<int>(number) : std::nullopt;
        } else if (key == "status" && isNumber) {
            behaviour.status = number;
        } else if (key == "stale-minutes" && isNumber) {
            behaviour.staleMinutes = number;
        } else if (key == "delay-ms" && isNumber) {
            behaviour.delayMs = number;
        } else if (key == "drip-ms" && isNumber) {
            behaviour.dripMs = number;
        } else if (key == "flood-ms" && isNumber) {
            behaviour.floodMs = number;
        } else if (const auto found = Switches().find(key); found != Switches().end()) {
            if (isNumber) {
                // 0 clears the switch and any other number sets it; text that is no number leaves
                // the option's value in force.
                behaviour.*(found->second) = number != 0;
            }
        } else if (key == "body-size") {
            behaviour.bodySize = size(isNumber, number);
        } else if (key == "zero-byte-at") {
            behaviour.zeroByteAt = size(isNumber, number);
        } else if (key == "body-file") {
            behaviour.bodyFile = text;
        }
    }
    return behaviour;
}

// The wind of a gusty afternoon: a slow swell, a little noise, and the day's peak gust.
class Weather {
  public:
    struct Reading {
        int speed;
        int gust;
        int peakGust;
        std::string direction;
        std::string peakGustTime;
    };

    Reading Next(std::optional<int> fixedSpeed, const std::tm& stamp) {
        static const char* const kDirections[] = {"WSW", "W", "WNW", "W", "SW", "W", "NW", "WSW"};
        // The random generator and the day's peak are shared by the connections, so the whole
        // reading is made under the lock. The speed, gust and peak returned therefore belong
        // together.
        std::lock_guard lock(mutex_);
        const double t = static_cast<double>(std::time(nullptr));
        const int noise = std::uniform_int_distribution<int>(0, 3)(random_);
        Reading reading{};
        // The sine swings the speed between 3 and 17 with a period of 2 * pi * 420 seconds, about
        // 44 minutes, and the noise adds 0 to 3, so a changing wind stays within 3 to 20. A fixed
        // speed is used as given, without noise.
        reading.speed = fixedSpeed.value_or(
            std::max(0, static_cast<int>(std::lround(10.0 + 7.0 * std::sin(t / 420.0))) + noise));
        // The gust lies 2 to 6 above the speed: a speed of 10 gives a gust from 12 to 16.
        reading.gust = reading.speed + 2 + std::uniform_int_distribution<int>(0, 4)(random_);
        // The clock picks the direction, a new entry every 240 seconds, so the round of eight
        // takes 32 minutes. The divisor 8 must match the length of the table.
        reading.direction = kDirections[(static_cast<long long>(t) / 240) % 8];
        char now[8];
        std::snprintf(now, sizeof now, "%02d:%02d", stamp.tm_hour, stamp.tm_min);
        // A new peak is recorded when the gust reaches or passes the old one, so a tie takes the
        // later time, and when the stamp falls on another day. The starting day of -1 matches no
        // real day, which makes the first reading set a peak. With a fixed speed it is renewed on
        // every reading, 3 above the gust, so that an earlier, stronger wind does not linger.
        if (fixedSpeed || reading.gust >= peakGust_ || peakDay_ != stamp.tm_yday) {
            peakGust_ = fixedSpeed ? reading.gust + 3 : reading.gust;
            peakGustTime_ = now;
            peakDay_ = stamp.tm_yday;
        }
        reading.peakGust = peakGust_;
        reading.peakGustTime = peakGustTime_;
        return reading;
    }

  private:
    std::mutex mutex_;
    std::mt19937 random_{std::random_device{}()};
    int peakGust_ = 0;
    int peakDay_ = -1;
    std::string peakGustTime_;
};

std::tm StampTime(int staleMinutes) {
    // The minutes are widened before the multiplication; the largest number ParseInt accepts,
    // 1000000000, times 60 would overflow a 32-bit int. localtime_r writes into our own struct,
    // which matters because several threads may ask for the time at once.
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(staleMinutes) * 60;
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

std::string LiveDataText(Weather& weather, const Behaviour& behaviour) {
    // One stamp serves both the [Time] section and the time of a new peak, so a stale reading is
    // consistent: its peak is not dated later than the reading itself. In the text, tm_mon counts
    // from 0 and needs the 1 added, and tm_year counts from 1900, so 125 % 100 gives 25 for 2025.
    const std::tm stamp = StampTime(behaviour.staleMinutes);
    const Weather::Reading reading = weather.Next(behaviour.speed, stamp);
    char text[512];
    std::snprintf(text, sizeof text,
                  "[Time]\r\nDate=%02d/%02d/%02d\r\nTime=%02d:%02d\r\n"
                  "[Wind]\r\nCurrent=%d\r\nwind direction=%s\r\n"
                  "[Gust]\r\ncurrent=%d\r\nhigh=%d\r\ntime high=%s\r\n",
                  stamp.tm_mon + 1, stamp.tm_mday, stamp.tm_year % 100, stamp.tm_hour, stamp.tm_min,
                  reading.speed, reading.direction.c_str(), reading.gust, reading.peakGust,
                  reading.peakGustTime.c_str());
    return text;
}

// Exactly size bytes: the text cut, or followed by a comment line of filler.
std::string SizedBody(std::string body, std::size_t size) {
    if (body.size() >= size) {
        body.resize(size);
        return body;
    }
    // The filler line spends four bytes on "; " and the line end. With 10 bytes missing it holds 6
    // x's, and with exactly 4 it holds none. Fewer than 4 cannot hold such a line, so bare
    // newlines make up the difference.
    const std::size_t missing = size - body.size();
    if (missing < 4) {
        return body + std::string(missing, '\n');
    }
    return body + "; " + std::string(missing - 4, 'x') + "\r\n";
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // No value means that the file could not be opened, which LiveDataAnswer reports as a 500. An
    // empty file is a valid, empty body. Binary mode and the whole-buffer copy keep zero bytes and
    // line ends as they are.
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// An empty location means that no Location header is sent; the redirects fill it in.
struct Answer {
    int status = 200;
    std::string type = "text/plain";
    std::string location;
    std::string body;
};

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        // The --status option accepts codes that are not listed here, and the status line still
        // needs some text after the number.
        default:
            return "Status";
    }
}

Answer LiveDataAnswer(const Behaviour& behaviour, Weather& weather, const std::string& path) {
    // The delay comes first, so it holds back redirects and error statuses as well as readings,
    // and SendHostileAnswer's broken answers too, since those are sent after this returns.
    if (behaviour.delayMs > 0) {
        Pause(behaviour.delayMs);
    }
    Answer answer;
    if (behaviour.redirect && path == "/WX/livedata.txt") {
        answer.status = 302;
        answer.location = "/WX/moved/livedata.txt";
        answer.body = "moved to /WX/moved/livedata.txt\r\n";
        return answer;
    }
    if (behaviour.redirectLoop) {
        answer.status = 302;
        answer.location = path;
        answer.body = "moved to " + path + "\r\n";
        return answer;
    }
    if (behaviour.status != 200) {
        answer.status = behaviour.status;
        answer.body = "status " + std::to_string(behaviour.status) + "\r\n";
        return answer;
    }
    if (!behaviour.bodyFile.empty()) {
        const auto content = ReadWholeFile(behaviour.bodyFile);
        if (!content) {
            answer.status = 500;
            answer.body = "no body file " + behaviour.bodyFile + "\r\n";
            return answer;
        }
        answer.body = *content;
    } else {
        answer.body = LiveDataText(weather, behaviour);
    }
    // The changes to the body build on each other in this order. An empty body with a leading zero
    // becomes a single zero byte, and the offset of zeroByteAt counts that leading zero.
    if (behaviour.emptyBody) {
        answer.body.clear();
    }
    if (behaviour.zeroLedBody) {
        answer.body.insert(answer.body.begin(), '\0');
    }
    if (behaviour.zeroByteAt) {
        // An offset beyond the body is pulled back to its end, so 500 on a body of 200 bytes
        // appends the zero; insert would throw for a position past the end.
        answer.body.insert(std::min(*behaviour.zeroByteAt, answer.body.size()), 1, '\0');
    }
    if (behaviour.bodySize) {
        // Sizing comes last so that the length asked for is exact even after zero bytes were
        // inserted. It can also cut off a zero byte that lies beyond the size.
        answer.body = SizedBody(std::move(answer.body), *behaviour.bodySize);
    }
    return answer;
}

Answer WindPageAnswer(const Behaviour& behaviour, Weather& weather) {
    // Draws from the same Weather as the live data, so both pages share one peak gust. The speed
    // and staleness settings apply here, but the delay, redirects, status and body changes made in
    // LiveDataAnswer do not.
    const std::string reading = LiveDataText(weather, behaviour);
    Answer answer;
    answer.type = "text/html";
    answer.body =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Wind at the lake</title>"
        "<meta http-equiv=\"refresh\" content=\"120\"></head>\n<body>\n"
        "<h1>Wind at the lake</h1>\n<pre>\n";
    for (const char c : reading) {
        if (c != '\r') {
            answer.body += c;
        }
    }
    answer.body += "</pre>\n<p>Station simulator on loopback.</p>\n</body></html>\n";
    return answer;
}

bool SendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        // send may take only part of the data, so the loop moves on by what was accepted.
        // MSG_NOSIGNAL turns writing to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole station because one client left.
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Like SendAll, but a peer that stops reading or leaves, or the station stopping, ends it: for
// the answers that never end.
bool SendOrGiveUp(int socket, std::string_view data) {
    while (!data.empty()) {
        pollfd writable{socket, POLLOUT, 0};
        // The 100 ms limit is what brings the loop back to the stop flag while the peer's buffer
        // is full. The send below must not block either, or it would wait where the flag cannot be
        // seen; if the room has gone again by then, the loop returns to the poll.
        const int ready = poll(&writable, 1, 100);
        if (ready < 0 || g_stopping.load()) {
            return false;
        }
        if (ready == 0) {
            continue;
        }
        const ssize_t sent = send(socket, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Sends first, then next(i) every 10 ms, until the peer leaves or the station stops.
template <typename Next>
void SendEndlessly(int socket, const std::string& first, Next next) {
    // An empty first string counts as sent, which is how the loop of interim answers starts
    // without a head. The string returned by next lives until the send call is over, so passing it
    // as a view is valid.
    bool sent = SendOrGiveUp(socket, first);
    for (long i = 0; sent; ++i) {
        Pause(10);
        sent = SendOrGiveUp(socket, next(i));
    }
}

// Interim answers as fast as the peer takes them, with no pause between: a reader that checks
// its deadline only when it runs out of bytes never gets to check it. Until the peer leaves,
// the station stops or floodMs have passed.
void SendInterimFlood(int socket, int floodMs) {
    std::string burst;
    // Whole answers are added until the burst holds at least 256 KiB. It ends on an answer's blank
    // line, so sending it again from the start continues the stream without a break in the format.
    for (int answer = 0; burst.size() < 256 * 1024; ++answer) {
        burst += "HTTP/1.1 100 Continue\r\n";
        for (int line = 0; line < 16; ++line) {
            burst += "X-" + std::to_string(line) + ": " + std::to_string(answer) + "\r\n";
        }
        burst += "\r\n";
    }
    // Blocking sends keep the peer's buffer full; the timeout lets us look up now and then.
    const timeval wake{0, 100000};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wake, sizeof wake);
    // The steady clock keeps the length of the flood independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(floodMs);
    std::string_view left = burst;
    while (std::chrono::steady_clock::now() < end && !g_stopping.load()) {
        const ssize_t sent = send(socket, left.data(), left.size(), MSG_NOSIGNAL);
        // A timed-out or interrupted send is no reason to stop; the loop goes round to check the
        // time and the flag. Other errors mean that the connection is of no more use.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return;
        }
        // After a partial send the rest of the burst goes first, so header lines are not torn. The
        // view wraps to the beginning only once the burst has gone out completely.
        left.remove_prefix(sent > 0 ? static_cast<std::size_t>(sent) : 0);
        if (left.empty()) {
            left = burst;
        }
    }
}

// Keeps the connection open without a word until the peer leaves or the station stops.
void HoldSilently(int socket) {
    char chunk[4096];
    while (!g_stopping.load()) {
        pollfd readable{socket, POLLIN, 0};
        const int ready = poll(&readable, 1, 100);
        // Whatever the client still sends is read and thrown away, because a close shows up as a
        // recv of 0 only after the bytes before it have been taken.
        if (ready < 0 || (ready > 0 && recv(socket, chunk, sizeof chunk, 0) <= 0)) {
            return;
        }
    }
}

std::string Chunk(const std::string& data) {
    char size[20];
    // Chunk sizes are written in hexadecimal: 1024 bytes become "400". Empty data would produce
    // "0" and a blank line, which is HTTP's closing chunk, so a caller that wants the stream to go
    // on must not pass it.
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// The answers that break HTTP's rules. True when one was sent: the connection then ends.
bool SendHostileAnswer(int socket, const Behaviour& behaviour, const Answer& answer) {
    // Left without the closing blank line, because each user of it goes on differently: more
    // headers without end, a chunked encoding, or a false length.
    const std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                             Reason(answer.status) + "\r\nContent-Type: " + answer.type + "\r\n";
    if (behaviour.neverAnswer) {
        HoldSilently(socket);
    } else if (behaviour.endlessHeaders) {
        SendEndlessly(socket, head, [](long i) {
            return "X-Filler-" + std::to_string(i) + ": and another header line\r\n";
        });
    } else if (behaviour.continueLoop) {
        SendEndlessly(socket, "",
                      [](long) { return std::string("HTTP/1.1 100 Continue\r\n\r\n"); });
    } else if (behaviour.endlessChunks) {
        // Two bytes of "; ", 1020 x's and the line end make 1024 bytes of data for each chunk.
        const std::string filler = Chunk("; " + std::string(1020, 'x') + "\r\n");
        SendEndlessly(socket,
                      head + "Transfer-Encoding: chunked\r\n\r\n" +
                          (answer.body.empty() ? "" : Chunk(answer.body)),
                      [&](long) { return filler; });
    } else if (behaviour.shortBody) {
        // A body of 200 bytes is announced as 400. Twice nothing is still nothing, so an empty
        // body is announced as 1 byte to keep the promise unfulfilled.
        const std::size_t promised = std::max<std::size_t>(1, 2 * answer.body.size());
        const std::string whole = head + "Content-Length: " + std::to_string(promised) +
                                  "\r\nConnection: close\r\n\r\n" + answer.body;
        SendAll(socket, whole.data(), whole.size());
    } else if (behaviour.noStatusLine) {
        SendAll(socket, answer.body.data(), answer.body.size());
    } else if (behaviour.interimFlood) {
        SendInterimFlood(socket, behaviour.floodMs);
    } else {
        return false;
    }
    return true;
}

// Reads up to the end of a request head. False when the peer leaves, goes quiet for the
// keep-alive time, or the station stops.
bool ReadHead(int socket, std::string& pending, std::string& head) {
    constexpr int kIdleMs = 5000;
    int idle = 0;
    while (true) {
        if (const auto end = pending.find("\r\n\r\n"); end != std::string::npos) {
            // The head keeps the line end of its last header, so that ServeConnection finds one
            // after every line, while the blank line is dropped. Bytes after it stay in pending,
            // where the next call finds a request that was sent along with this one.
            head = pending.substr(0, end + 2);
            pending.erase(0, end + 4);
            return true;
        }
        // Tested only when no complete head is waiting. The size limit keeps a client that never
        // ends its head from growing the buffer for ever, and idle adds up the quiet polls, 50 of
        // them making the 5 seconds.
        if (pending.size() > 65536 || g_stopping.load() || idle >= kIdleMs) {
            return false;
        }
        pollfd readable{socket, POLLIN, 0};
        const int ready = poll(&readable, 1, 100);
        if (ready == 0) {
            idle += 100;
            continue;
        }
        char chunk[4096];
        const ssize_t got = ready > 0 ? recv(socket, chunk, sizeof chunk, 0) : -1;
        if (got <= 0) {
            return false;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        idle = 0;
    }
}

std::string HeaderValue(const std::vector<std::string>& lines, std::string_view name) {
    for (const std::string& line : lines) {
        const auto colon = line.find(':');
        // Comparing the colon's position with the name's length first rules out most other
        // headers, and also lines without a colon, since npos equals no real length. The first
        // matching header wins.
        if (colon != name.size()) {
            continue;
        }
        if (zephra::EqualIgnoringAsciiCase(std::string_view(line).substr(0, colon), name)) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    return {};
}

const auto g_started = std::chrono::steady_clock::now();
std::atomic<int> g_answering{0};  // requests between arrival and the end of their answer

// Counts a request as being answered for as long as it lives.
class Answering {
  public:
    // The count includes the request itself, so a lone request logs active=1. Tying the decrement
    // to the destructor covers each way out of the serving loop, including the early breaks.
    Answering() : count_(++g_answering) {}
    ~Answering() { --g_answering; }
    int Count() const { return count_; }

  private:
    int count_;
};

void ServeConnection(const Options& options, Weather& weather, RequestLog& log, int socket,
                     int connectionNumber) {
    // Lives outside the loop because one read may bring in the start of the next request on a
    // kept-alive connection.
    std::string pending;
    std::string head;
    while (ReadHead(socket, pending, head)) {
        // Created once the head is complete and gone at the end of the turn, so a connection
        // idling between requests is not counted.
        const Answering answering;
        const auto since = std::chrono::steady_clock::now() - g_started;
        // When it came, how many were being answered with it, and on which connection.
        std::string entry =
            "# at=" +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) +
            " active=" + std::to_string(answering.Count()) +
            " connection=" + std::to_string(connectionNumber) + "\n";
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < head.size();) {
            // ReadHead leaves a line end after each line, so this search finds one every time. The
            // head is never empty, so at least one line results and lines.front() below is valid.
            const std::size_t end = head.find("\r\n", start);
            lines.push_back(head.substr(start, end - start));
            entry += lines.back() + "\n";
            start = end + 2;
        }
        // Logged on arrival, before any delay, so a client can read it once it has its answer.
        log.Write(entry + "\n");
        // Taken once for the request: a change to the control file during a slow answer first
        // shows in the next one.
        const Behaviour behaviour = CurrentBehaviour(options);
        if (behaviour.reset) {
            const linger abrupt{1, 0};  // a zero linger turns close into a reset
            setsockopt(socket, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
            break;
        }
        std::istringstream requestLine(lines.front());
        // Words missing from the request line stay empty. An empty method is then answered with
        // 405, and an empty version rules out keeping the connection open.
        std::string method, target, version;
        requestLine >> method >> target >> version;
        // The query is cut off, so "/WX/wind.htm?x=1" is served as "/WX/wind.htm". Without a
        // question mark, find returns npos and the whole target is kept.
        const std::string path = target.substr(0, target.find('?'));
        const std::string connection = HeaderValue(lines, "Connection");
        const bool keepAlive = version == "HTTP/1.1" && connection != "close";
        // A GET has no body; skip one if a client sends it anyway.
        const std::string length = HeaderValue(lines, "Content-Length");
        pending.erase(
            0, std::min(pending.size(), static_cast<std::size_t>(std::atoi(length.c_str()))));

        Answer answer;
        if (method != "GET" && method != "HEAD") {
            answer.status = 405;
            answer.body = "GET only\r\n";
        } else if (path == "/WX/livedata.txt" || path == "/WX/moved/livedata.txt") {
            answer = LiveDataAnswer(behaviour, weather, path);
            // Only the live-data paths can be answered in a broken way. Once that has happened the
            // client can no longer tell where the next answer would start, so the connection is
            // closed.
            if (SendHostileAnswer(socket, behaviour, answer)) {
                break;
            }
        } else if (path == "/WX/wind.htm") {
            answer = WindPageAnswer(behaviour, weather);
        } else {
            answer.status = 404;
            answer.body = "not here\r\n";
        }
        // The length is that of the real body for a HEAD request too, which gets the same header
        // as a GET and nothing after it.
        std::string header = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                             Reason(answer.status) + "\r\nContent-Type: " + answer.type +
                             "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n";
        if (!answer.location.empty()) {
            header += "Location: " + answer.location + "\r\n";
        }
        header += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        bool sent = SendAll(socket, header.data(), header.size());
        if (method == "HEAD") {
            // no body
        } else if (behaviour.dripMs > 0 && !answer.body.empty()) {
            // The header goes out at once and the body one byte at a time with a pause before
            // each, so 300 bytes at 10 ms take about 3 seconds. The stop flag is checked for each
            // byte so that shutdown need not wait for the rest.
            for (std::size_t i = 0; sent && i < answer.body.size() && !g_stopping.load(); ++i) {
                Pause(behaviour.dripMs);
                sent = SendAll(socket, answer.body.data() + i, 1);
            }
        } else {
            sent = sent && SendAll(socket, answer.body.data(), answer.body.size());
        }
        if (!sent || !keepAlive) {
            break;
        }
    }
    // The function owns the socket, and the ways out of the loop all lead here, so it is closed
    // once.
    close(socket);
}

// Waits for SIGINT or SIGTERM, then tells everything to stop.
void WatchSignals(sigset_t signals) {
    int received = 0;
    // Works because main blocked both signals before starting any thread: they stay pending until
    // this call takes one, instead of ending the process.
    sigwait(&signals, &received);
    {
        // Without the lock, the flag could be set just after a thread in Pause had tested it and
        // before it slept; the notification would be lost and the pause would run its full length.
        // It is released before notifying so that woken threads can take it straight away.
        std::lock_guard lock(g_stopMutex);
        g_stopping = true;
    }
    g_stopSignal.notify_all();
}

int OpenListener(const Options& options, int& port) {
    // A colon can only mean IPv6 here, as ParseOptions has let through nothing but 127.x.x.x,
    // "localhost" and "::1".
    const bool v6 = options.host.find(':') != std::string::npos;
    const int listener = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets the station be restarted on the same port while closed connections of the previous run
    // are still in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<std::uint16_t>(options.port));
        inet_pton(AF_INET6, options.host.c_str(), &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<std::uint16_t>(options.port));
        // inet_pton reads numeric addresses only, so the name is replaced by the IPv4 loopback
        // address, without any lookup.
        inet_pton(AF_INET, options.host == "localhost" ? "127.0.0.1" : options.host.c_str(),
                  &a->sin_addr);
        length = sizeof *a;
    }
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 64) != 0) {
        std::fprintf(stderr, "station: cannot listen on %s:%d: %s\n", options.host.c_str(),
                     options.port, std::strerror(errno));
        return -1;
    }
    // Asks for the address actually bound: with --port 0 the system has chosen the port, and main
    // prints the number returned here.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return listener;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the first thread is started, since threads inherit the mask. A thread
    // without it could receive the signal and the default action would end the process without an
    // orderly stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The log and the weather are declared ahead of the threads that use them, and main joins
    // those threads before returning, so the references handed out stay valid.
    RequestLog log(options.logFile);
    Weather weather;
    int port = 0;
    const int listener = OpenListener(options, port);
    if (listener < 0) {
        return 1;
    }
    std::thread watcher(WatchSignals, signals);
    // Printed after the listener is open, so a script that waits for this line can connect
    // straight away. std::endl flushes, which matters when the output goes to a pipe.
    std::cout << "listening on " << options.host << ":" << port << std::endl;

    // The thread sets done as its last act, so the accepting loop joins only threads that are
    // finished or about to be, and does not hang on a slow client.
    struct Client {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    // A list, because each thread keeps a reference to its own entry: entries must not move when
    // others are added or removed, and the atomic makes them impossible to move anyway.
    std::list<Client> clients;
    int connections = 0;
    while (!g_stopping.load()) {
        clients.remove_if([](Client& client) {
            if (!client.done.load()) {
                return false;
            }
            client.thread.join();
            return true;
        });
        pollfd waiting{listener, POLLIN, 0};
        // The timeout brings the loop round at least every 100 ms or so, to notice a stop and to
        // clear away finished clients even when nobody connects.
        if (poll(&waiting, 1, 100) <= 0) {
            continue;
        }
        const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            continue;
        }
        // The entry is added before its thread starts, so that the thread has a fixed place to
        // report to. The number counts accepted connections from 1 and appears in the log as
        // connection=.
        Client& client = clients.emplace_back();
        const int number = ++connections;
        client.thread = std::thread([&options, &weather, &log, &client, peer, number] {
            ServeConnection(options, weather, log, peer, number);
            client.done = true;
        });
    }
    // New connections are shut out first, then the running ones are waited for; they end by seeing
    // the stop flag themselves. The watcher has already set that flag, so joining it last takes no
    // further signal.
    close(listener);
    for (Client& client : clients) {
        client.thread.join();
    }
    watcher.join();
    return 0;
}
