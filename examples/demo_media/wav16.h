// 16-bit PCM WAV files, the form the host's audio command reads and
// writes: interleaved samples, any channel count and rate.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct Wav16 {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;  // frames * channels, interleaved
  size_t frames() const { return channels ? samples.size() / channels : 0; }
};

bool write_wav16(const std::string& path, const Wav16& wav);
// Reads the fmt and data chunks, skipping any other chunk; false for
// anything but 16-bit PCM or a file cut short.
bool read_wav16(const std::string& path, Wav16& wav);
