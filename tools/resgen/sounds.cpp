#include "sounds.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "synth.h"

namespace zephra::resgen {
namespace {

constexpr double kPeak = 0.5;           // -6 dBFS
constexpr double kFadeSeconds = 0.005;  // no click at either end

struct Recipe {
    std::string_view name;
    std::function<void(Signal&, double rate)> make;
};

// Two tones taking turns, like an alarm clock that means it.
void Alarm(Signal& out, double rate) {
    Phase phase;
    const double period = 0.24;
    const double on = 0.20;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto beep = static_cast<int>(t / period);
        const double within = t - beep * period;
        const double hz = beep % 2 == 0 ? 880.0 : 1174.7;
        const double p = phase.Advance(hz, rate);
        // Eight beeps; the last 40 ms stay quiet so the file ends on silence.
        const double envelope =
            beep >= 8 ? 0.0 : SmoothStep(within, 0, 0.004) * SmoothStep(within, on, on - 0.008);
        // A softened square: the first three odd harmonics.
        out[i] = envelope * (Sine(p) + Sine(3 * p) / 3 + Sine(5 * p) / 5);
    }
}

// Wind: noise through a band-pass whose centre follows the strength of the gust, so the
// sound whistles higher as it swells. Each gust is (start, peak time, end, strength).
struct Gust {
    double start, peak, end, strength;
};

void Wind(Signal& out, double rate, std::uint64_t seed, const std::vector<Gust>& gusts,
          double damping, double lowHz, double highHz) {
    Noise noise(seed);
    BandPass howl;
    LowPass rumble;
    LowPass soften1, soften2;  // wind has little hiss above a couple of kHz
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double strength = 0;
        for (const Gust& g : gusts) {
            strength += g.strength * SmoothStep(t, g.start, g.peak) * SmoothStep(t, g.end, g.peak);
        }
        // A slow flutter keeps a steady blow from sounding like a fan.
        strength *= 0.85 + 0.15 * Sine(kTwoPi * 3.1 * t) * Sine(kTwoPi * 0.7 * t + 1.0);
        const double white = soften2.Step(soften1.Step(noise.Next(), 1800.0, rate), 1800.0, rate);
        const double centre = lowHz + (highHz - lowHz) * strength;
        out[i] = strength *
                 (howl.Step(white, centre, damping, rate) + 1.5 * rumble.Step(white, 180.0, rate));
    }
}

void Blowing(Signal& out, double rate) {
    Wind(out, rate, 0x5EED0001u, {{0.0, 0.8, 2.1, 1.0}}, 0.45, 320.0, 780.0);
}

void Blowing2(Signal& out, double rate) {
    Wind(out, rate, 0x5EED0002u, {{0.0, 0.9, 1.9, 0.8}, {1.3, 2.1, 3.18, 1.0}}, 0.22, 300.0,
         1050.0);
}

// A rising arpeggio ending on a held chord, in a bright bell-like tone.
void JollyGood(Signal& out, double rate) {
    struct Note {
        double start, hz, decay;
    };
    const Note notes[] = {{0.00, 392.0, 0.18}, {0.12, 523.3, 0.18}, {0.24, 659.3, 0.18},
                          {0.36, 784.0, 0.18}, {0.52, 659.3, 0.16}, {0.64, 1046.5, 0.45},
                          {0.64, 784.0, 0.45}, {0.64, 523.3, 0.45}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        for (const Note& n : notes) {
            if (t < n.start) {
                continue;
            }
            const double age = t - n.start;
            const double p = kTwoPi * n.hz * age;
            const double envelope = SmoothStep(age, 0, 0.006) * Exp(-age / n.decay);
            v += envelope * (Sine(p) + 0.35 * Sine(2 * p) + 0.12 * Sine(3 * p));
        }
        out[i] = v;
    }
}

// A wet, wobbling blob of sound whose pitch drops as it is squeezed out.
void Squishy(Signal& out, double rate) {
    Noise noise(0x5EED0003u);
    BandPass slurp;
    Phase phase;
    const double length = static_cast<double>(out.size()) / rate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = t / length;
        const double hz = 420.0 - 300.0 * u + 40.0 * Sine(kTwoPi * 28.0 * t);
        const double envelope = SmoothStep(t, 0, 0.02) * (1 - u) * (1 - u);
        const double body = Sine(phase.Advance(hz, rate));
        const double wet = slurp.Step(noise.Next(), 1600.0 - 1200.0 * u, 0.3, rate);
        out[i] = envelope * (body + 0.6 * wet);
    }
}

// One heavy footfall: a thud whose pitch drops with a short scuff of noise, and the floor
// answering a few times more softly.
void Stomp(Signal& out, double rate) {
    Noise noise(0x5EED0004u);
    LowPass scuff;
    const double hits[][2] = {{0.01, 1.0}, {0.16, 0.22}, {0.31, 0.09}, {0.46, 0.04}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double grit = scuff.Step(noise.Next(), 900.0, rate);
        double v = 0;
        for (const auto& hit : hits) {
            if (t < hit[0]) {
                continue;
            }
            const double age = t - hit[0];
            // The thud's phase, for a frequency gliding from 110 Hz down to 42 Hz.
            const double p = kTwoPi * (42.0 * age + 68.0 * 0.05 * (1 - Exp(-age / 0.05)));
            const double attack = SmoothStep(age, 0, 0.003);
            const double scuffing = hit[1] == 1.0 ? 0.8 * Exp(-age / 0.02) * grit : 0.0;
            v += hit[1] * attack * (Exp(-age / 0.14) * Sine(p) + scuffing);
        }
        out[i] = v;
    }
}

// Three whoops of a siren, each rising and falling again.
void WooWooWoo(Signal& out, double rate) {
    Phase phase;
    const double length = static_cast<double>(out.size()) / rate;
    const double whoop = length / 3;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = (t - whoop * std::floor(t / whoop)) / whoop;  // 0..1 within a whoop
        const double rise = u < 0.55 ? SmoothStep(u, 0, 0.55) : SmoothStep(u, 1.0, 0.55);
        const double hz = 520.0 + 560.0 * rise;
        const double p = phase.Advance(hz, rate);
        const double envelope = 0.35 + 0.65 * rise;
        out[i] = envelope * (Sine(p) + 0.25 * Sine(3 * p));
    }
}

const Recipe kRecipes[] = {
    {"ALARM", Alarm},     {"BLOWING", Blowing}, {"BLOWING2", Blowing2},   {"JOLLYGOOD", JollyGood},
    {"SQUISHY", Squishy}, {"STOMP", Stomp},     {"WOOWOOWOO", WooWooWoo},
};

}  // namespace

Bytes MakeSoundFile(const zephra::res::BuiltInSound& sound) {
    const Recipe* recipe = nullptr;
    for (const Recipe& r : kRecipes) {
        if (r.name == sound.resourceName) {
            recipe = &r;
        }
    }
    if (recipe == nullptr) {
        throw std::logic_error("no recipe for sound " + std::string(sound.resourceName));
    }
    const std::uint32_t bytesPerSample = sound.bitsPerSample / 8u;
    const std::uint32_t dataSize = sound.fileSize - zephra::res::kWaveHeaderSize;
    const double rate = sound.sampleRate;
    Signal signal(dataSize / bytesPerSample, 0.0);
    recipe->make(signal, rate);
    Finish(signal, kPeak, kFadeSeconds, rate);

    Bytes out;
    PutText(out, "RIFF");
    PutLe32(out, sound.fileSize - 8);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    PutLe32(out, 16);
    PutLe16(out, 1);  // PCM
    PutLe16(out, 1);  // mono
    PutLe32(out, sound.sampleRate);
    PutLe32(out, sound.sampleRate * bytesPerSample);
    PutLe16(out, bytesPerSample);
    PutLe16(out, sound.bitsPerSample);
    PutText(out, "data");
    PutLe32(out, dataSize);
    for (double v : signal) {
        if (bytesPerSample == 1) {
            PutU8(out,
                  static_cast<unsigned>(128 + std::lround(v * 127.0)));  // unsigned, 128 silent
        } else {
            PutLe16(out, static_cast<std::uint16_t>(
                             static_cast<std::int16_t>(std::lround(v * 32767.0))));
        }
    }
    return out;
}

}  // namespace zephra::resgen
