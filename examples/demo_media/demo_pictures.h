// The pictures the README shows, made from the demo's results.
#pragma once
#include <string>
#include <vector>

struct LabelledFile {
  std::string label, path;
};

// One lane per channel of each WAV file: the waveform's extent per column.
bool plot_waves(const std::vector<LabelledFile>& wavs, const std::string& out);
// Rows of frames side by side, transparent ones over a checkerboard.
bool frame_sheet(const std::vector<LabelledFile>& rows, const std::vector<std::string>& frame_names,
                 const std::string& out);
// Pictures side by side, each with its label underneath.
bool picture_row(const std::vector<LabelledFile>& pictures, const std::string& out);
