// Pixel passes of the colour module (see color_passes.h).
#include "color_passes.h"

#include <omp.h>
#include <stddef.h>

#include "hsv.h"

// Splits a buffer or rectangle among OpenMP threads and runs a per-thread kernel or fill on each
// share. static_block gives every thread its own contiguous range, so writing threads never touch
// the same pixel and measuring threads need only a reduction at the join. Rectangles from
// place_rect feed measure_rect and paint_frame, while measure_pixels supplies the sums that
// steering_values turns into the parameters match_pixels applies.
IterationBlock static_block(int32_t n, int thread, int threads) {
  int32_t share = n / threads;
  const int32_t rest = n % threads;
  int32_t begin;
  // For n = 10 and 4 threads, share is 2 and rest is 2: threads 0 and 1 get [0, 3) and [3, 6),
  // threads 2 and 3 get [6, 8) and [8, 10).
  if (thread < rest) {
    share += 1;  // the first `rest` threads take one more
    begin = share * thread;
  } else {
    begin = share * thread + rest;
  }
  return IterationBlock{begin, begin + share};
}

int32_t buffer_pixel_total(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return -1;
  // Widened before multiplying: 65536 x 65536 is 4294967296, which a 32-bit product could not hold
  // for the test below.
  const int64_t total = static_cast<int64_t>(width) * height;
  if (total > INT32_MAX) return -1;
  return static_cast<int32_t>(total);
}

namespace {

// First and past-the-last index of a centred span cut to [0, size]. Halving
// truncates toward zero as 32-bit division would. Both ends are kept inside
// [0, size], which never turns an empty span into a non-empty one.
void place_span(int32_t size, int32_t offset, int32_t length, int32_t* first,
                int32_t* past) {
  // Size 100, offset 10 and length 30 give lo = 10 + 35 = 45 and hi = 10 + 65 = 75. A negative
  // length puts lo at or past hi, so the span is empty.
  int64_t lo = offset + (static_cast<int64_t>(size) - length) / 2;
  int64_t hi = offset + (static_cast<int64_t>(size) + length) / 2;
  if (lo < 0) lo = 0;
  if (hi > size) hi = size;
  if (lo > size) lo = size;  // wholly past the end: empty anyway
  if (hi < 0) hi = 0;        // wholly before the start: empty anyway
  *first = static_cast<int32_t>(lo);
  *past = static_cast<int32_t>(hi);
}

bool rect_empty(const PixelRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

inline const uint32_t* row_at(const uint32_t* px, int32_t width, int32_t y) {
  return px + static_cast<ptrdiff_t>(y) * width;
}

inline uint32_t* row_at(uint32_t* px, int32_t width, int32_t y) {
  return px + static_cast<ptrdiff_t>(y) * width;
}

void fill_words(uint32_t* row, int64_t begin, int64_t end, uint32_t word) {
  for (int64_t x = begin; x < end; ++x) row[x] = word;
}

}  // namespace

PixelRect place_rect(int32_t width, int32_t height, int32_t cx, int32_t cy,
                     int32_t rw, int32_t rh) {
  PixelRect r;
  // A negative side counts as 0, which makes the clamps bring both ends to 0 and leaves the
  // rectangle empty.
  place_span(width < 0 ? 0 : width, cx, rw, &r.x0, &r.x1);
  place_span(height < 0 ? 0 : height, cy, rh, &r.y0, &r.y1);
  return r;
}

ColorSums measure_rect(const uint32_t* px, int32_t width, PixelRect rect) {
  int32_t count = 0;
  double red = 0, green = 0, blue = 0;
  if (!rect_empty(rect)) {
    const MeasureRectSpanFn measure = best_measure_rect_span();
    const int32_t columns = rect.x1 - rect.x0;
    // Each thread owns a block of whole columns and walks it row by row in
    // one kernel call: the same pixels per thread as a column walk, read
    // along the rows.
#pragma omp parallel reduction(+ : count, red, green, blue)
    {
      const IterationBlock b =
          static_block(columns, omp_get_thread_num(), omp_get_num_threads());
      // With more threads than columns some shares are empty: 3 columns on 8 threads leave threads
      // 3 to 7 with [3, 3).
      if (b.begin < b.end) {
        const ColorSums s = measure(row_at(px, width, rect.y0) + rect.x0 + b.begin, width,
                                    b.end - b.begin, rect.y1 - rect.y0);
        // These are the thread's private reduction copies. The sums are whole numbers below 2^53,
        // so the order in which threads are added cannot change the result.
        count += s.count;
        red += s.red;
        green += s.green;
        blue += s.blue;
      }
    }
  }
  return ColorSums{count, red, green, blue};
}

void paint_frame(uint32_t* px, int32_t width, PixelRect rect, uint32_t color,
                 int32_t thickness) {
  if (rect_empty(rect)) return;
  const uint32_t word = color | 0xFF000000u;
  const int32_t columns = rect.x1 - rect.x0;
  // 64 bits: x0 + t and x1 - 1 - t overflow 32 bits for a huge thickness.
  const int64_t left_end = static_cast<int64_t>(rect.x0) + thickness;
  const int64_t right_from = static_cast<int64_t>(rect.x1) - thickness;
  const int64_t top_end = static_cast<int64_t>(rect.y0) + thickness;
  const int64_t bottom_from = static_cast<int64_t>(rect.y1) - thickness;
#pragma omp parallel
  {
    const IterationBlock b =
        static_block(columns, omp_get_thread_num(), omp_get_num_threads());
    const int64_t c0 = static_cast<int64_t>(rect.x0) + b.begin;
    const int64_t c1 = static_cast<int64_t>(rect.x0) + b.end;
    // The side bands are cut to this thread's columns. For x0 = 10, x1 = 30 and thickness 3, a
    // thread owning [10, 20) fills 10 to 12 and one owning [20, 30) fills 27 to 29; their other
    // band comes out empty.
    const int64_t left_stop = left_end < c1 ? left_end : c1;
    const int64_t right_start = right_from > c0 ? right_from : c0;
    if (c0 < c1) {
      for (int32_t y = rect.y0; y < rect.y1; ++y) {
        uint32_t* row = row_at(px, width, y);
        // A thickness of 0 or less matches no row here and leaves both side bands empty, so
        // nothing is painted; half the height or more fills the whole rectangle.
        if (y < top_end || y >= bottom_from) {
          fill_words(row, c0, c1, word);
        } else {
          fill_words(row, c0, left_stop, word);
          fill_words(row, right_start, c1, word);
        }
      }
    }
  }
}

ColorSums measure_pixels(const uint32_t* px, int32_t total) {
  int32_t count = 0;
  double red = 0, green = 0, blue = 0;
  if (total > 0) {
    const MeasureSpanFn measure = best_measure_span();
#pragma omp parallel reduction(+ : count, red, green, blue)
    {
      const IterationBlock b =
          static_block(total, omp_get_thread_num(), omp_get_num_threads());
      if (b.begin < b.end) {
        const ColorSums s = measure(px + b.begin, b.end - b.begin);
        count += s.count;
        red += s.red;
        green += s.green;
        blue += s.blue;
      }
    }
  }
  return ColorSums{count, red, green, blue};
}

MatchParams steering_values(const ReferenceColor& reference, const ColorSums& sums,
                            double mix, double gain, int32_t saturation_switch,
                            int32_t value_switch) {
  // These hold red, green and blue means until rgb_to_hsv overwrites them with hue, saturation and
  // value.
  double hr = reference.red, sr = reference.green, vr = reference.blue;
  rgb_to_hsv(hr, sr, vr);
  double ha = sums.red / sums.count, sa = sums.green / sums.count,
         va = sums.blue / sums.count;
  rgb_to_hsv(ha, sa, va);
  MatchParams p;
  // The shift lies strictly between -360 and 360 and may be negative: reference 30 and average 350
  // give -320, and the kernel wraps the shifted hue back into one turn.
  p.hue_shift = hr - ha;
  // A switch of 0 gives a ratio of 1, which leaves that component unscaled.
  p.saturation_ratio = saturation_switch != 0 ? sr / sa : 1;
  p.value_ratio = value_switch != 0 ? vr / va : 1;
  p.mix = mix;
  p.gain = gain;
  return p;
}

void match_pixels(uint32_t* px, int32_t total, const MatchParams& params) {
  if (total <= 0) return;
  const MatchSpanFn match = best_match_span();
  const MatchParams* p = &params;
#pragma omp parallel
  {
    const IterationBlock b =
        static_block(total, omp_get_thread_num(), omp_get_num_threads());
    // Each pixel is recoloured from its own word and the shared read-only parameters, so the split
    // does not affect the outcome.
    if (b.begin < b.end) match(px + b.begin, b.end - b.begin, p);
  }
}
