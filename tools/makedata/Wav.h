// PCM WAV files for makedata's synthesised sounds (the match sounds and the editor's), and
// the small synthesis tools they share: repeatable noise, a one-pole low-pass and a sampler
// of a function of time. Every sound is mono at 22050 Hz.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace makedata::wav {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Pcm {
  std::vector<float> samples;  // -1..1; values beyond are clamped
  int bits = 16;               // 16 (signed) or 8 (unsigned)
  bool infoList = false;       // a LIST/INFO chunk naming the writer before the data
};

// The file: RIFF "WAVE" with a "fmt " chunk (PCM, mono, kRate), the LIST chunk when asked
// for, then the "data" chunk, padded to an even length.
std::vector<uint8_t> Wav_Encode(const Pcm& pcm);

// The number of samples in a duration.
int Wav_Count(double seconds);
// A duration of f(sample index, time in seconds).
std::vector<float> Wav_Sample(double seconds, const std::function<float(int, double)>& f);

// Deterministic white noise in -1..1 (the classic 15-bit linear congruential step).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<float>((state_ >> 16) & 0x7FFF) / 16383.5f - 1.0f;
  }

 private:
  uint32_t state_;
};

// One-pole low-pass: coefficient from a cut-off frequency.
class LowPass {
 public:
  explicit LowPass(double cutoff);
  float Step(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_;
  float y_ = 0.0f;
};

}  // namespace makedata::wav
