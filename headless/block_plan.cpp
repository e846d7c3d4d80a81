/*
 * Reads a frame rate as an exact fraction and divides a run of samples by it in whole-number
 * arithmetic, so no rounding error builds up over a long run. make_block_plan must answer PLAN_OK
 * before block_start and block_length are used on the plan. Both work from the block number alone,
 * so blocks can be asked for in any order.
 */
#include "block_plan.h"

#include <limits.h>

namespace {

// Reads digits with the point dropped and counts the decimals: 29.97 gives v 2997 and decimals 2.
// It stops at the first other character, which the caller must check.
bool parse_term(const char*& s, uint64_t& v, int& decimals) {
  v = 0;
  decimals = -1;
  const char* start = s;
  for (; (*s >= '0' && *s <= '9') || *s == '.'; ++s) {
    if (*s == '.') {
      if (decimals >= 0) return false;
      decimals = 0;
      continue;
    }
    if (decimals >= 0 && ++decimals > 6) return false;
    v = v * 10 + static_cast<uint64_t>(*s - '0');
    if (v > 1000000000000ull) return false;
  }
  if (decimals == 0) return false;  // "30." says nothing
  if (decimals < 0) decimals = 0;
  return s != start;
}

}  // namespace

bool parse_frame_rate(const char* text, FrameRate& out) {
  const char* s = text;
  uint64_t num, den = 1;
  int dn, dd = 0;
  if (!parse_term(s, num, dn)) return false;
  if (*s == '/') {
    ++s;
    if (dn || !parse_term(s, den, dd) || dd) return false;
  }
  if (*s) return false;
  for (; dn > 0; --dn) den *= 10;  // 29.97 -> 2997/100
  // Strips shared tens so that trailing zeros do not break the limit: 29.970000 is first
  // 29970000/1000000, then 2997/100.
  while (num % 10 == 0 && den % 10 == 0 && num && den) {
    num /= 10;
    den /= 10;
  }
  if (num < 1 || den < 1 || num > FPS_MAX_TERM || den > FPS_MAX_TERM) return false;
  out.num = static_cast<uint32_t>(num);
  out.den = static_cast<uint32_t>(den);
  return true;
}

const char* plan_status_text(PlanStatus s) {
  switch (s) {
    case PLAN_OK: return "ok";
    case PLAN_EMPTY_BLOCKS: return "frame rate above the sample rate: blocks would be empty";
    case PLAN_BLOCK_TOO_BIG: return "frame rate too low: a block would be too big";
    case PLAN_TOO_MANY: return "too many blocks for the frame numbers";
  }
  return "unknown error";
}

// All products stay below 2^63: total < 2^33, num, den <= 10^6, rate <= 2^22.
PlanStatus make_block_plan(BlockPlan& p, uint32_t rate, uint64_t total, FrameRate fps, int channels) {
  p = BlockPlan{};
  p.total = total;
  p.num = fps.num;
  p.per_num = static_cast<uint64_t>(rate) * fps.den;
  if (p.per_num < fps.num) return PLAN_EMPTY_BLOCKS;
  // Rounded up: 44100 Hz at 30000/1001 is 44144100/30000, so full blocks hold 1471 or 1472
  // samples.
  uint64_t longest = (p.per_num + fps.num - 1) / fps.num;
  if (longest * static_cast<uint64_t>(channels) > BLOCK_MAX_SAMPLES) return PLAN_BLOCK_TOO_BIG;
  uint64_t blocks = (total * fps.num + p.per_num - 1) / p.per_num;
  if (blocks > INT_MAX) return PLAN_TOO_MANY;
  p.blocks = static_cast<int>(blocks);
  p.max_block = static_cast<uint32_t>(total < longest ? total : longest);
  return PLAN_OK;
}

uint64_t block_start(const BlockPlan& p, int i) {
  uint64_t s = static_cast<uint64_t>(i) * p.per_num / p.num;
  // The clamp shortens the last block and gives length 0 to a block past the end.
  return s < p.total ? s : p.total;
}

uint32_t block_length(const BlockPlan& p, int i) {
  return static_cast<uint32_t>(block_start(p, i + 1) - block_start(p, i));
}
