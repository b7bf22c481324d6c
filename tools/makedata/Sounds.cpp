// The match sounds: PCM WAV files synthesised from tones, noise and envelopes.
// Data/Audio/<name>.wav, 22050 Hz mono, 16-bit except the bounce (8-bit); the post
// clang carries a LIST chunk before its data, so that readers meet both paths.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Makedata.h"
#include "Wav.h"

namespace makedata {

namespace {

using wav::kPi;
using wav::kRate;
using wav::LowPass;
using wav::Noise;
using wav::Pcm;

// Attack and release ramps so that no sound starts or ends with a click.
float Envelope(int i, int n, double attack, double release) {
  const double t = static_cast<double>(i) / kRate;
  const double left = static_cast<double>(n - i) / kRate;
  double e = 1.0;
  if (t < attack) e = t / attack;
  if (left < release) e = std::min(e, left / release);
  return static_cast<float>(e);
}

// A referee's pea whistle: a 3 kHz tone warbled by the pea, with a breath of noise.
std::vector<float> Blast(double seconds, double pitch, uint32_t seed) {
  Noise noise(seed);
  double phase = 0.0;
  const int n = wav::Wav_Count(seconds);
  return wav::Wav_Sample(seconds, [&](int i, double t) {
    const double frequency = pitch + 180.0 * std::sin(2.0 * kPi * 28.0 * t);
    phase += 2.0 * kPi * frequency / kRate;
    const float tone = static_cast<float>(std::sin(phase) + 0.25 * std::sin(2.0 * phase));
    return (0.55f * tone + 0.06f * noise.Next()) * Envelope(i, n, 0.015, 0.04);
  });
}

std::vector<float> Silence(double seconds) { return std::vector<float>(wav::Wav_Count(seconds), 0.0f); }

void Append(std::vector<float>& to, const std::vector<float>& part) { to.insert(to.end(), part.begin(), part.end()); }

std::vector<float> FinalWhistle() {
  std::vector<float> out = Blast(0.4, 3000.0, 7);
  Append(out, Silence(0.15));
  Append(out, Blast(0.4, 3000.0, 8));
  Append(out, Silence(0.15));
  Append(out, Blast(0.9, 3000.0, 9));
  return out;
}

// A boot on the ball: a pitch drop from a dull thump with a short leather click.
std::vector<float> Thump(double seconds, double from, double to, uint32_t seed) {
  Noise noise(seed);
  double phase = 0.0;
  return wav::Wav_Sample(seconds, [&](int, double t) {
    const double frequency = to + (from - to) * std::exp(-t * 40.0);
    phase += 2.0 * kPi * frequency / kRate;
    const double body = std::sin(phase) * std::exp(-t * 30.0);
    const double click = noise.Next() * std::exp(-t * 400.0);
    return static_cast<float>(0.8 * body + 0.35 * click);
  });
}

// A crowd: many voices as filtered noise, its loudness swelling slowly.
std::vector<float> Crowd(double seconds, double cutoff, double swell, double depth, uint32_t seed) {
  Noise noise(seed);
  LowPass low(cutoff), rumble(cutoff * 0.25);
  const int n = wav::Wav_Count(seconds);
  return wav::Wav_Sample(seconds, [&](int i, double t) {
    const float x = noise.Next();
    const float band = low.Step(x) - 0.5f * rumble.Step(x);
    const double level = 1.0 - depth * 0.5 * (1.0 + std::cos(2.0 * kPi * swell * t));
    return static_cast<float>(1.2 * band * level) * Envelope(i, n, 0.3, 0.5);
  });
}

// A cheer: a crowd rising to a roar.
std::vector<float> Cheer(uint32_t seed) {
  std::vector<float> out = Crowd(3.0, 1800.0, 0.0, 0.0, seed);
  for (size_t i = 0; i < out.size(); i++) {
    const double t = static_cast<double>(i) / kRate;
    out[i] *= static_cast<float>(0.35 + 0.65 * std::min(1.0, t / 0.8));
  }
  return out;
}

// Many voices on one vowel: detuned saw-like tones through the crowd's noise.
std::vector<float> Voices(double seconds, double pitch, double fall, uint32_t seed) {
  Noise noise(seed);
  LowPass formant(700.0), air(1200.0);
  const int n = wav::Wav_Count(seconds);
  double phases[6] = {};
  return wav::Wav_Sample(seconds, [&](int i, double t) {
    double voiced = 0.0;
    for (int v = 0; v < 6; v++) {
      const double frequency = (pitch + 9.0 * v) * (1.0 - fall * t);
      phases[v] += frequency / kRate;
      voiced += 2.0 * (phases[v] - std::floor(phases[v])) - 1.0;
    }
    const float mixed = formant.Step(static_cast<float>(voiced / 6.0)) + 0.5f * air.Step(noise.Next());
    return 0.8f * mixed * Envelope(i, n, 0.12, 0.3);
  });
}

// A menu click: a short tick.
std::vector<float> Click(double pitch) {
  return wav::Wav_Sample(0.05, [&](int, double t) {
    return static_cast<float>(0.7 * std::sin(2.0 * kPi * pitch * t) * std::exp(-t * 120.0));
  });
}

// The ball on the woodwork: inharmonic partials of a struck tube.
std::vector<float> Clang() {
  const double partials[4][3] = {{523.0, 0.5, 7.0}, {1347.0, 0.3, 10.0}, {2211.0, 0.2, 14.0}, {3380.0, 0.1, 20.0}};
  return wav::Wav_Sample(0.4, [&](int, double t) {
    double sum = 0.0;
    for (const auto& p : partials) sum += p[1] * std::sin(2.0 * kPi * p[0] * t) * std::exp(-t * p[2]);
    return static_cast<float>(0.8 * sum * std::min(1.0, t / 0.002));
  });
}

struct Sound {
  const char* name;
  Pcm (*make)();
};

Pcm Plain(std::vector<float> samples) { return Pcm{std::move(samples), 16, false}; }

// In the simulation's sample order.
const Sound kSounds[] = {
    {"whistle1", [] { return Plain(Blast(0.4, 3000.0, 1)); }},
    {"whistle2", [] { return Plain(Blast(0.4, 2850.0, 2)); }},
    {"finalwhistle1", [] { return Plain(FinalWhistle()); }},
    {"kick1", [] { return Plain(Thump(0.1, 180.0, 60.0, 3)); }},
    {"kick2", [] { return Plain(Thump(0.1, 220.0, 75.0, 4)); }},
    {"bounce1", [] { return Pcm{Thump(0.08, 140.0, 50.0, 5), 8, false}; }},
    {"mu1x", [] { return Plain(Crowd(4.0, 700.0, 0.35, 0.4, 11)); }},
    {"mu2x", [] { return Plain(Crowd(4.0, 900.0, 0.5, 0.5, 12)); }},
    {"gl1_Lc", [] { return Plain(Cheer(13)); }},
    {"gl1_Rc", [] { return Plain(Cheer(14)); }},
    {"oh1_mono", [] { return Plain(Voices(1.0, 210.0, 0.25, 15)); }},
    {"bo1_mono", [] { return Plain(Voices(2.0, 120.0, 0.05, 16)); }},
    {"menu_L", [] { return Plain(Click(1800.0)); }},
    {"menu_R", [] { return Plain(Click(2200.0)); }},
    {"post1", [] { return Pcm{Clang(), 16, true}; }},
};

// One part per sound: each is synthesised from its own seed.
bool WriteSound(const std::filesystem::path& out, int part) {
  const Sound& sound = kSounds[part];
  return WriteFile(out, std::string("Data/Audio/") + sound.name + ".wav", wav::Wav_Encode(sound.make()));
}

}  // namespace

MAKEDATA_WRITER_PARTS("sounds", WriteSound, static_cast<int>(std::size(kSounds)));

}  // namespace makedata
