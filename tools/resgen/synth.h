// Small signal helpers. Sine and Exp are our own so that the sounds do not depend on the
// C library's rounding: they use only exact operations and + - * /.
#pragma once

#include <cstdint>
#include <vector>

namespace zephra::resgen {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

double Sine(double radians);
double Exp(double x);

using Signal = std::vector<double>;

// A fixed-seed generator of white noise in [-1, 1).
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    double Next();

  private:
    std::uint64_t state_;
};

// A band-pass (state-variable) filter whose centre and damping may change every sample.
class BandPass {
  public:
    double Step(double in, double centreHz, double damping, double sampleRate);

  private:
    double low_ = 0, band_ = 0;
};

class LowPass {
  public:
    double Step(double in, double cutoffHz, double sampleRate);

  private:
    double out_ = 0;
};

// An oscillator whose frequency may glide without clicks.
class Phase {
  public:
    double Advance(double hz, double sampleRate);  // the phase before the step, in radians

  private:
    double phase_ = 0;
};

// Rise from 0 to 1 (or fall) over a span, smoothly; 0 before and 1 after (or the reverse).
double SmoothStep(double t, double start, double end);

// Scales to the peak, then fades both ends in and out so that the file starts and ends on
// silence.
void Finish(Signal& signal, double peak, double fadeSeconds, double sampleRate);

}  // namespace zephra::resgen
