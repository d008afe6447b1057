// Sound output: our wave data played through PulseAudio's simple API on a thread of its own,
// in short pieces so that a new sound can cut the current one off; the desktop's alert sound
// through libcanberra when ours cannot be found or read. Both libraries, and the forty-odd they
// bring, are opened with the first sound that needs them: most days no alert sounds at all.
#include <canberra.h>
#include <dlfcn.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/wave_file.h"
#include "platform/qt/qt_backend.h"
#include "platform/sound.h"
#include "resources/sound_table.h"

namespace zephra::platform {

namespace {

// How long shut-down waits for the sound thread to see that it is to stop.
constexpr auto kStopWait = std::chrono::milliseconds(250);
// How much is handed to the server at a time, and how far ahead it may buffer: the delay
// before a new sound cuts in.
constexpr pa_usec_t kPieceUsec = 50'000;
constexpr pa_usec_t kBufferUsec = 150'000;
constexpr std::uint32_t kCanberraId = 1;

// A shared library opened on first use and kept open. A library that cannot be opened costs
// the sound that wanted it, with one line on standard error the first time.
class LazyLibrary {
  public:
    explicit LazyLibrary(const char* soname) : soname_(soname) {}

    // Looks up every function of names into functions, in order; false if the library or one
    // of them is missing.
    template <typename... Functions>
    bool Load(const char* const (&names)[sizeof...(Functions)], Functions*&... functions) {
        if (ready_) {
            return true;
        }
        void* handle = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            Report(dlerror());
            return false;
        }
        std::size_t next = 0;
        const char* missing = nullptr;
        ((Bind(handle, names[next++], functions, missing)), ...);
        if (missing != nullptr) {
            Report((std::string("no function ") + missing).c_str());
            return false;
        }
        ready_ = true;
        return true;
    }

  private:
    template <typename Function>
    static void Bind(void* handle, const char* name, Function*& function, const char*& missing) {
        void* found = dlsym(handle, name);
        if (found == nullptr && missing == nullptr) {
            missing = name;
        }
        std::memcpy(&function, &found, sizeof function);  // object to function pointer
    }

    void Report(const char* why) {
        if (!reported_) {
            reported_ = true;
            std::fprintf(stderr, "Zephra: no sound through %s: %s\n", soname_, why);
        }
    }

    const char* soname_;
    bool ready_ = false;
    bool reported_ = false;
};

// PulseAudio's simple API, as far as the player uses it.
struct PulseSimple {
    decltype(&::pa_sample_spec_valid) specValid = nullptr;
    decltype(&::pa_usec_to_bytes) usecToBytes = nullptr;
    decltype(&::pa_simple_new) open = nullptr;
    decltype(&::pa_simple_write) write = nullptr;
    decltype(&::pa_simple_flush) flush = nullptr;
    decltype(&::pa_simple_drain) drain = nullptr;
    decltype(&::pa_simple_free) free = nullptr;
    LazyLibrary library{"libpulse-simple.so.0"};

    bool Load() {
        // The first two live in libpulse, which libpulse-simple brings and dlsym searches.
        static const char* const names[] = {
            "pa_sample_spec_valid", "pa_usec_to_bytes", "pa_simple_new", "pa_simple_write",
            "pa_simple_flush",      "pa_simple_drain",  "pa_simple_free"};
        return library.Load(names, specValid, usecToBytes, open, write, flush, drain, free);
    }
};

// libcanberra, for the desktop's alert sound.
struct Canberra {
    decltype(&::ca_context_create) create = nullptr;
    decltype(&::ca_context_change_props) changeProps = nullptr;
    decltype(&::ca_context_play) play = nullptr;
    decltype(&::ca_context_cancel) cancel = nullptr;
    decltype(&::ca_context_destroy) destroy = nullptr;
    LazyLibrary library{"libcanberra.so.0"};

    bool Load() {
        static const char* const names[] = {"ca_context_create", "ca_context_change_props",
                                            "ca_context_play", "ca_context_cancel",
                                            "ca_context_destroy"};
        return library.Load(names, create, changeProps, play, cancel, destroy);
    }
};

struct SoundRequest {
    std::string sound;
    DWORD flags;
};

std::optional<std::vector<std::uint8_t>> ReadBuiltIn(const std::string& name) {
    const res::BuiltInSound* found = res::FindBuiltInSound(name);
    if (found == nullptr) {
        return std::nullopt;
    }
    QFile file(QStringLiteral(":/sounds/%1.wav")
                   .arg(QString::fromUtf8(found->resourceName.data(),
                                          static_cast<qsizetype>(found->resourceName.size()))));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<pa_sample_spec> SampleSpec(const WaveFormat& format, const PulseSimple& pulse) {
    pa_sample_spec sampleFormat{};
    switch (format.bitsPerSample) {
        case 8:
            sampleFormat.format = PA_SAMPLE_U8;
            break;
        case 16:
            sampleFormat.format = PA_SAMPLE_S16LE;
            break;
        case 24:
            sampleFormat.format = PA_SAMPLE_S24LE;
            break;
        case 32:
            sampleFormat.format = format.encoding == WaveFormat::Encoding::kFloat
                                      ? PA_SAMPLE_FLOAT32LE
                                      : PA_SAMPLE_S32LE;
            break;
        default:
            return std::nullopt;
    }
    sampleFormat.rate = format.sampleRate;
    sampleFormat.channels = static_cast<std::uint8_t>(format.channels);
    if (pulse.specValid(&sampleFormat) == 0) {
        return std::nullopt;
    }
    return sampleFormat;
}

// Made once and never destroyed: a worker that shut-down stopped waiting for may still use it
// while the process ends.
class SoundPlayer {
  public:
    void Play(SoundRequest request) {
        std::lock_guard guard(mutex_);
        if (stopped_) {
            return;
        }
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { Run(); });
        }
        next_ = std::move(request);
        ++generation_;
        wake_.notify_all();
    }

    // Shut-down never waits on a sound: a worker still inside the sound server's calls (a
    // drain, a server that does not answer) after kStopWait is left to end with the process.
    void Stop() {
        std::unique_lock lock(mutex_);
        stopped_ = true;
        ++generation_;
        wake_.notify_all();
        if (!worker_.joinable()) {
            return;
        }
        const bool ended = ended_.wait_for(lock, kStopWait, [this] { return workerDone_; });
        lock.unlock();
        if (ended) {
            worker_.join();
        } else {
            worker_.detach();
        }
    }

  private:
    void Run() {
        for (;;) {
            SoundRequest request;
            std::uint64_t generation = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopped_ || next_.has_value(); });
                if (stopped_) {
                    break;
                }
                request = std::move(*next_);
                next_.reset();
                generation = generation_;
            }
            if (canberra_ != nullptr) {
                canberraApi_.cancel(canberra_, kCanberraId);
            }
            if (!PlayOurs(request, generation) && (request.flags & SND_NODEFAULT) == 0) {
                PlayDefault();
            }
        }
        if (canberra_ != nullptr) {
            canberraApi_.cancel(canberra_, kCanberraId);
            canberraApi_.destroy(canberra_);
            canberra_ = nullptr;
        }
        std::lock_guard guard(mutex_);
        workerDone_ = true;
        ended_.notify_all();
    }

    bool Superseded(std::uint64_t generation) {
        std::lock_guard guard(mutex_);
        return stopped_ || generation != generation_;
    }

    // False when the sound could not be found, read or played.
    bool PlayOurs(const SoundRequest& request, std::uint64_t generation) {
        const bool fromFile = (request.flags & SND_FILENAME) == SND_FILENAME;
        const std::optional<std::vector<std::uint8_t>> bytes =
            fromFile ? ReadWaveFile(request.sound) : ReadBuiltIn(request.sound);
        if (!bytes) {
            return false;
        }
        const std::optional<WaveSound> wave = ParseWave(*bytes);
        if (!wave) {
            return false;
        }
        if (!pulse_.Load()) {
            return false;
        }
        const std::optional<pa_sample_spec> sampleFormat = SampleSpec(wave->format, pulse_);
        if (!sampleFormat) {
            return false;
        }
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.tlength =
            static_cast<std::uint32_t>(pulse_.usecToBytes(kBufferUsec, &*sampleFormat));
        attributes.prebuf = static_cast<std::uint32_t>(-1);
        attributes.minreq = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(-1);
        int error = 0;
        pa_simple* stream = pulse_.open(nullptr, "Zephra", PA_STREAM_PLAYBACK, nullptr,
                                        "Wind alert", &*sampleFormat, nullptr, &attributes, &error);
        if (stream == nullptr) {
            return false;
        }
        const std::size_t frame = wave->format.FrameBytes();
        std::size_t piece = pulse_.usecToBytes(kPieceUsec, &*sampleFormat);
        piece = piece < frame ? frame : piece - piece % frame;
        std::span<const std::uint8_t> rest = wave->samples;
        bool cut = false;
        while (!rest.empty()) {
            if (Superseded(generation)) {
                cut = true;
                break;
            }
            const std::size_t n = rest.size() < piece ? rest.size() : piece;
            if (pulse_.write(stream, rest.data(), n, &error) < 0) {
                break;
            }
            rest = rest.subspan(n);
        }
        if (cut) {
            pulse_.flush(stream, &error);
        } else {
            pulse_.drain(stream, &error);
        }
        pulse_.free(stream);
        return true;
    }

    void PlayDefault() {
        if (canberra_ == nullptr) {
            if (!canberraApi_.Load() || canberraApi_.create(&canberra_) != CA_SUCCESS) {
                canberra_ = nullptr;
                return;
            }
            canberraApi_.changeProps(canberra_, CA_PROP_APPLICATION_NAME, "Zephra", nullptr);
        }
        canberraApi_.play(canberra_, kCanberraId, CA_PROP_EVENT_ID, "bell",
                          CA_PROP_EVENT_DESCRIPTION, "Wind alert", nullptr);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    bool workerDone_ = false;
    std::optional<SoundRequest> next_;
    std::uint64_t generation_ = 0;
    bool stopped_ = false;
    std::thread worker_;
    // The worker's only, like the libraries.
    PulseSimple pulse_;
    Canberra canberraApi_;
    ca_context* canberra_ = nullptr;
};

SoundPlayer& ThePlayer() {
    static SoundPlayer* const player = new SoundPlayer();
    return *player;
}

}  // namespace

namespace qt {

void StopSound() {
    ThePlayer().Stop();
}

}  // namespace qt

BOOL PlayWaveSound(const std::string& sound, DWORD flags) {
    ThePlayer().Play(SoundRequest{sound, flags});
    return TRUE;
}

}  // namespace zephra::platform
