// The settings records the demo hands the host: tonebarrow's 784-byte
// project record (which effect, its parameters, rate and block size) and
// stillwick's 260-byte settings record (number pattern, opacity option).
// Both are little-endian, as the plug-ins keep them.
#pragma once
#include <string>

bool write_tonebarrow_record(const std::string& out, const std::string& effect_dll, const float* params,
                             int param_count, float sample_rate, int block_size);
bool write_stillwick_record(const std::string& out, const std::string& number_pattern, bool right_half_alpha);
