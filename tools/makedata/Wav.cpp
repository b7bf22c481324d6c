// PCM WAV writer and synthesis tools.
#include "Wav.h"

#include <algorithm>
#include <cmath>

#include "Makedata.h"

namespace makedata::wav {

namespace {

// std::lround (halves away from zero) without a call: for the sample values, below 2^23,
// the fraction x - trunc(x) is exact.
long Round(float x) {
  // The cast drops the fraction toward zero, so the fraction keeps the sign of x and one of the
  // two tests below applies: -2.5 gives whole -2, fraction -0.5 and the result -3.
  const long whole = static_cast<long>(x);
  const float fraction = x - static_cast<float>(whole);
  return whole + (fraction >= 0.5f) - (fraction <= -0.5f);
}

}  // namespace

std::vector<uint8_t> Wav_Encode(const Pcm& pcm) {
  // Any bits value other than 8 is written as 16-bit.
  const uint32_t bytesPerSample = pcm.bits == 8 ? 1 : 2;
  std::vector<uint8_t> format;
  PutU16LE(format, 1);  // PCM
  PutU16LE(format, 1);  // mono
  PutU32LE(format, kRate);
  PutU32LE(format, kRate * bytesPerSample);
  PutU16LE(format, bytesPerSample);
  PutU16LE(format, bytesPerSample * 8);

  std::vector<uint8_t> data(pcm.samples.size() * bytesPerSample);
  uint8_t* at = data.data();
  for (const float s : pcm.samples) {
    const float clamped = std::clamp(s, -1.0f, 1.0f);
    if (bytesPerSample == 1) {
      *at++ = static_cast<uint8_t>(Round(128.0f + 127.0f * clamped));
    } else {
      // The cast through int32_t keeps the two's complement pattern for the byte split: -1.0 gives
      // -32767, stored as 01 80.
      const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(Round(32767.0f * clamped)));
      *at++ = static_cast<uint8_t>(value);
      *at++ = static_cast<uint8_t>(value >> 8);
    }
  }

  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  PutRiffChunk(body, "fmt ", format);
  if (pcm.infoList) {
    // That makes 9 bytes, so PutRiffChunk records the size 9 and adds a zero byte after it.
    const char software[] = "makedata";  // with its terminator
    std::vector<uint8_t> info;
    PutTag(info, "INFO");
    PutRiffChunk(info, "ISFT", std::vector<uint8_t>(software, software + sizeof software));
    PutRiffChunk(body, "LIST", info);
  }
  PutRiffChunk(body, "data", data);
  std::vector<uint8_t> file;
  PutRiffChunk(file, "RIFF", body);
  return file;
}

// Rounds to the nearest sample for durations of zero or more: 0.0001 s is 2.205 samples and gives
// 2.
int Wav_Count(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }

// f is called once per sample in rising order, so it may carry state such as a filter from call to
// call.
std::vector<float> Wav_Sample(double seconds, const std::function<float(int, double)>& f) {
  std::vector<float> out(Wav_Count(seconds));
  for (int i = 0; i < static_cast<int>(out.size()); i++) out[i] = f(i, static_cast<double>(i) / kRate);
  return out;
}

// The coefficient is 0 for a cut-off of 0, which holds the output at 0, and nears 1 as the cut-off
// rises; 1000 Hz gives about 0.248.
LowPass::LowPass(double cutoff) : a_(static_cast<float>(1.0 - std::exp(-2.0 * kPi * cutoff / kRate))) {}

}  // namespace makedata::wav
