/*
 * Builds sound sample by sample from a periodic and an exponential function, noise, two filters,
 * an oscillator and an envelope curve. The stateful pieces keep their running values in the
 * object, so a caller steps one object per voice, once per sample and in order. Finish comes last,
 * over the whole signal, because its gain depends on the loudest sample.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace zephra::resgen {

double Sine(double radians) {
    double x = radians - kTwoPi * std::floor(radians / kTwoPi + 0.5);  // [-pi, pi]
    // Reflecting about pi/2 keeps the sine and brings x within [-pi/2, pi/2], where the short
    // series is accurate: 3 becomes about 0.14.
    if (x > kPi / 2) {
        x = kPi - x;
    } else if (x < -kPi / 2) {
        x = -kPi - x;
    }
    const double x2 = x * x;
    return x * (1 + x2 * (-1.0 / 6 +
                          x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 +
                                                                      x2 * (-1.0 / 39916800 +
                                                                            x2 / 6227020800.0))))));
}

double Exp(double x) {
    constexpr double kLn2 = 0.69314718055994530942;
    // Splits x into k ln 2 + r with r at most about 0.35 either way, so few terms suffice. Exp(1)
    // has k = 1 and r = 0.307; the sum 1.359 is then doubled.
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;
    double term = 1;
    double sum = 1;
    for (int n = 1; n <= 14; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double Noise::Next() {
    // splitmix64
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / 4503599627370496.0 - 1.0;  // 2^52
}

double BandPass::Step(double in, double centreHz, double damping, double sampleRate) {
    const double f = 2 * Sine(kPi * centreHz / sampleRate);
    low_ += f * band_;
    const double high = in - low_ - damping * band_;
    band_ += f * high;
    return band_;
}

double LowPass::Step(double in, double cutoffHz, double sampleRate) {
    const double a = 1 - Exp(-kTwoPi * cutoffHz / sampleRate);
    out_ += a * (in - out_);
    return out_;
}

double Phase::Advance(double hz, double sampleRate) {
    const double now = phase_;
    phase_ += kTwoPi * hz / sampleRate;
    // One subtraction is enough only while hz does not exceed the sample rate.
    if (phase_ > kTwoPi) {
        phase_ -= kTwoPi;
    }
    return now;
}

double SmoothStep(double t, double start, double end) {
    if (end < start) {
        return 1 - SmoothStep(t, end, start);
    }
    const double u = std::clamp((t - start) / (end - start), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

void Finish(Signal& signal, double peak, double fadeSeconds, double sampleRate) {
    double loudest = 0;
    for (double v : signal) {
        loudest = std::max(loudest, std::fabs(v));
    }
    // A silent signal gets gain 0 instead of a division by zero.
    const double gain = loudest > 0 ? peak / loudest : 0;
    const auto fade = static_cast<std::size_t>(fadeSeconds * sampleRate);
    const std::size_t n = signal.size();
    for (std::size_t i = 0; i < n; ++i) {
        double g = gain;
        if (i < fade) {
            g *= static_cast<double>(i) / static_cast<double>(fade);
        }
        if (n - 1 - i < fade) {
            g *= static_cast<double>(n - 1 - i) / static_cast<double>(fade);
        }
        signal[i] *= g;
    }
}

}  // namespace zephra::resgen
