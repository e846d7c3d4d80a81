// The OpenMP passes and the two calls built on them: rectangle arithmetic at
// the ends of the 32-bit range (UBSan watches the native run), the static
// split against OpenMP's own, and every pass against a plain loop.
#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "color_calls.h"
#include "color_passes.h"

namespace {

const int32_t kMax = INT32_MAX;
const int32_t kMin = INT32_MIN;

// Alpha goes in the top byte and defaults to opaque. Nothing is masked, so an argument above 255
// would spill into the channel above it.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Deterministic pixels with about one in six invisible.
std::vector<uint32_t> noise(int32_t n, uint32_t seed) {
  std::vector<uint32_t> px(n);
  // The final `| 1u` keeps the state nonzero: the shifts and xors below would turn a zero state
  // into zero forever.
  uint32_t x = seed * 2654435761u | 1u;
  for (uint32_t& p : px) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Multiples of 6 lose their alpha byte. The others have bit 24 set, so their alpha is at least
    // 1 and a chance zero can't add an invisible pixel.
    p = x % 6 == 0 ? (x & 0x00FFFFFF) : (x | 0x01000000);
  }
  return px;
}

// The sizes cover one thread, even and odd splits, and a team larger than some inputs, which
// leaves threads without work.
const int kTeamSizes[] = {1, 2, 3, 7, 16};

struct TeamSize {  // restores the default team after a test that sets one
  // omp_set_num_threads outlasts the test that calls it. A destructor undoes it even when a failed
  // ASSERT returns early.
  ~TeamSize() { omp_set_num_threads(omp_get_num_procs()); }
};

TEST(StaticBlock, SplitsLikeOpenMpStaticSchedule) {
  TeamSize restore;
  for (int threads : kTeamSizes) {
    for (int32_t n : {0, 1, 2, 5, 14, 15, 16, 17, 100, 1001}) {
      std::vector<int> owner(n, -1);
      int team = 0;
#pragma omp parallel num_threads(threads)
      {
#pragma omp single
        // The runtime may grant fewer threads than requested, so the expected split uses the team
        // that really ran.
        team = omp_get_num_threads();
#pragma omp for schedule(static)
        // Each iteration writes only its own element, so the threads record ownership without a
        // lock.
        for (int32_t i = 0; i < n; ++i) owner[i] = omp_get_thread_num();
      }
      for (int t = 0; t < team; ++t) {
        const IterationBlock b = static_block(n, t, team);
        // Equality of the two conditions checks both directions: a block may neither miss an
        // iteration its thread ran nor claim another's.
        for (int32_t i = 0; i < n; ++i)
          ASSERT_EQ(owner[i] == t, i >= b.begin && i < b.end)
              << "n " << n << " team " << team << " thread " << t << " i " << i;
      }
    }
  }
}

TEST(BufferPixelTotal, RefusesEmptyAndOversizedBuffers) {
  // 46340 squared is 2147395600, just under the 32-bit limit, while 65536 x 32768 is 2^31, one
  // past it. Two negative sides have a positive product, so -1 x -1 must be refused by its signs
  // and not by its total.
  struct Case {
    int32_t w, h, total;
  } cases[] = {
      {1, 1, 1},         {317, 211, 66887}, {46340, 46340, 2147395600},
      {kMax, 1, kMax},   {0, 5, -1},        {5, 0, -1},
      {-1, -1, -1},      {-3, 7, -1},       {65536, 32768, -1},
      {kMax, 2, -1},     {kMin, kMin, -1},  {kMax, kMax, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(buffer_pixel_total(c.w, c.h), c.total) << c.w << " x " << c.h;
}

// Buffer size, offset of the rectangle from the centred position, and rectangle size. The wanted
// edges are half-open: x0 and y0 are inside, x1 and y1 are the first column and row outside.
struct RectCase {
  int32_t w, h, cx, cy, rw, rh;
  bool empty;
  PixelRect want;  // checked when not empty
};

// The wanted edges work out as (w - rw) / 2 + cx and (w + rw) / 2 + cx, each division truncating
// toward zero, then cut to the buffer. The edges are separate divisions: for w 4, cx -1073741823
// and rw kMax, the right one is 1073741825 - 1073741823 = 2, whereas left edge plus width would
// give 3.
TEST(PlaceRect, CentresAndCutsWithoutOverflow) {
  const RectCase cases[] = {
      {4, 4, 0, 0, 2, 2, false, {1, 3, 1, 3}},
      {4, 4, 0, 0, 4, 4, false, {0, 4, 0, 4}},
      {5, 1, 0, 0, 2, 1, false, {1, 3, 0, 1}},
      {5, 1, 2, 0, 2, 1, false, {3, 5, 0, 1}},
      {5, 1, -3, 0, 2, 1, true, {}},
      {2, 1, 0, 0, 5, 1, false, {0, 2, 0, 1}},
      {3, 1, 2, 0, 6, 1, false, {1, 3, 0, 1}},  // -3 / 2 is -1, not -2
      {5, 6, 0, -1, 3, 3, false, {1, 4, 0, 3}},
      {4, 4, 0, 0, 0, 2, true, {}},
      {4, 4, 0, 0, -2, 2, true, {}},
      {0, 4, 0, 0, 2, 2, true, {}},
      {-4, 4, 0, 0, 2, 2, true, {}},
      // Ends of the 32-bit range: 32-bit arithmetic would overflow here.
      {4, 4, kMax, 0, 2, 2, true, {}},
      {4, 4, kMin, 0, 2, 2, true, {}},
      {4, 4, 0, kMax, 2, 2, true, {}},
      {4, 4, 0, kMin, 2, 2, true, {}},
      {4, 4, 0, 0, kMax, kMax, false, {0, 4, 0, 4}},
      {4, 4, 0, 0, kMin, kMin, true, {}},
      {4, 4, -1073741823, 0, kMax, 2, false, {0, 2, 1, 3}},
      {4, 4, kMax, kMax, kMax, kMax, true, {}},
      {4, 4, kMin, kMin, kMax, kMax, true, {}},
      {kMax, 1, kMax, 0, kMax, 1, true, {}},
      {kMax, 1, kMin, 0, kMin, 1, true, {}},
      {kMax, 1, 0, 0, kMax, kMax, false, {0, kMax, 0, 1}},
      {kMax, 1, kMin, 0, kMax, 1, true, {}},
      {kMax, 1, -1073741823, 0, kMax, 1, false, {0, 1073741824, 0, 1}},
  };
  for (const RectCase& c : cases) {
    const PixelRect r = place_rect(c.w, c.h, c.cx, c.cy, c.rw, c.rh);
    const bool empty = r.x0 >= r.x1 || r.y0 >= r.y1;
    SCOPED_TRACE(testing::Message() << "w " << c.w << " h " << c.h << " cx " << c.cx
                                    << " cy " << c.cy << " rw " << c.rw << " rh " << c.rh);
    // An empty rectangle has many spellings, so only its emptiness is compared. The corners count
    // only when both sides agree that there is something inside.
    if (c.empty || empty) {
      EXPECT_EQ(empty, c.empty) << r.x0 << ".." << r.x1 << " x " << r.y0 << ".." << r.y1;
      continue;
    }
    EXPECT_EQ(r.x0, c.want.x0);
    EXPECT_EQ(r.x1, c.want.x1);
    EXPECT_EQ(r.y0, c.want.y0);
    EXPECT_EQ(r.y1, c.want.y1);
  }
}

TEST(MeasureRect, AgreesWithAPlainLoopForEveryTeamSize) {
  TeamSize restore;
  const int32_t w = 37, h = 23;
  const std::vector<uint32_t> px = noise(w * h, 5);
  // Besides the whole picture and an inner part, these include a single column, a single pixel,
  // and two rectangles empty in one direction each.
  const PixelRect rects[] = {{0, 37, 0, 23}, {3, 30, 2, 21}, {36, 37, 0, 23},
                             {0, 1, 5, 6},   {10, 10, 0, 23}, {0, 37, 7, 7}};
  for (int threads : kTeamSizes) {
    omp_set_num_threads(threads);
    for (const PixelRect& r : rects) {
      ColorSums want = {0, 0, 0, 0};
      for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
          const uint32_t p = px[y * w + x];
          if ((p >> 24) == 0) continue;
          want.count += 1;
          want.red += (p >> 16) & 0xFF;
          want.green += (p >> 8) & 0xFF;
          want.blue += p & 0xFF;
        }
      const ColorSums got = measure_rect(px.data(), w, r);
      // The totals are whole numbers far below 2^53, so doubles hold them exactly and the order in
      // which threads' parts are added can't change them. Exact equality is therefore fair.
      EXPECT_EQ(got.count, want.count) << threads << " threads";
      EXPECT_EQ(got.red, want.red);
      EXPECT_EQ(got.green, want.green);
      EXPECT_EQ(got.blue, want.blue);
    }
  }
}

TEST(PaintFrame, PaintsExactlyTheBandsInsideTheRectangle) {
  TeamSize restore;
  const int32_t w = 13, h = 9;
  const PixelRect rects[] = {{0, 13, 0, 9}, {2, 9, 1, 7}, {0, 3, 4, 9}, {5, 6, 2, 3}};
  // Zero and negative thicknesses must paint nothing; 100 and kMax must fill the whole rectangle.
  const int32_t thicknesses[] = {1, 2, 3, 4, 0, -1, 100, kMax, kMin};
  const uint32_t colour = 0x00ABCDEF;
  for (int threads : {1, 3, 16}) {
    omp_set_num_threads(threads);
    for (const PixelRect& r : rects)
      for (int32_t t : thicknesses) {
        std::vector<uint32_t> px = noise(w * h, 9);
        const std::vector<uint32_t> before = px;
        paint_frame(px.data(), w, r, colour, t);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
            // Widened because x0 + t and x1 - 1 - t would overflow 32 bits for kMax and kMin.
            const int64_t t64 = t;
            // For the rectangle 2..9 x 1..7 and t 2, the band is columns 2, 3, 7, 8 and rows 1, 2,
            // 5, 6; columns 4 to 6 of rows 3 and 4 keep their old pixels.
            const bool band = x < r.x0 + t64 || x > r.x1 - 1 - t64 || y < r.y0 + t64 ||
                              y > r.y1 - 1 - t64;
            // The colour is passed with a zero top byte, yet painted pixels must come out opaque.
            // Everything else must be unchanged, including pixels outside the rectangle.
            const uint32_t want = inside && band ? 0xFFABCDEF : before[y * w + x];
            ASSERT_EQ(px[y * w + x], want) << "rect " << r.x0 << ".." << r.x1 << " x "
                                           << r.y0 << ".." << r.y1 << " t " << t
                                           << " at " << x << "," << y;
          }
      }
  }
}

TEST(MeasurePixels, AgreesWithOneSpanForEveryTeamSize) {
  TeamSize restore;
  const std::vector<uint32_t> px = noise(10007, 3);
  const ColorSums want = measure_span_scalar(px.data(), 10007);
  for (int threads : kTeamSizes) {
    omp_set_num_threads(threads);
    for (int32_t n : {10007, 1, 0, -5}) {
      const ColorSums got = measure_pixels(px.data(), n);
      // A negative count must measure like an empty span, so the scalar reference gets 0 in its
      // place.
      const ColorSums one = measure_span_scalar(px.data(), n > 0 ? n : 0);
      EXPECT_EQ(got.count, one.count);
      EXPECT_EQ(got.red, one.red);
      EXPECT_EQ(got.green, one.green);
      EXPECT_EQ(got.blue, one.blue);
    }
    EXPECT_EQ(measure_pixels(px.data(), 10007).count, want.count);
  }
}

TEST(MatchPixels, AgreesWithOneSpanForEveryTeamSize) {
  TeamSize restore;
  // 4099 leaves a remainder for every team size above 1, so the threads' blocks differ in length.
  const std::vector<uint32_t> source = noise(4099, 11);
  const MatchParams p = {-37.25, 1.3, 0.8, 0.75, 1.1};
  std::vector<uint32_t> want = source;
  match_span_scalar(want.data(), 4099, &p);
  for (int threads : kTeamSizes) {
    omp_set_num_threads(threads);
    // Matching writes in place, so each team starts from a fresh copy.
    std::vector<uint32_t> got = source;
    match_pixels(got.data(), 4099, p);
    EXPECT_EQ(got, want) << threads << " threads";
  }
}

// The last two arguments switch the saturation and value ratios on; 1, -1 and 7 all count as on,
// and 0 fixes the ratio at 1. Here the reference has saturation 0.75 and value 200 against 0 and
// 100 for the grey, giving 0.75 / 0 and 200 / 100.
TEST(SteeringValues, RatiosArePlainDivisionsAndSwitchesOverride) {
  const ReferenceColor reference = {200, 100, 50};  // hue 20
  const ColorSums grey = {3, 300, 300, 300};        // average (100, 100, 100)
  MatchParams p = steering_values(reference, grey, 0.5, 2, 1, 1);
  EXPECT_EQ(p.hue_shift, 20);
  EXPECT_TRUE(p.saturation_ratio > 1e308);  // +infinity
  EXPECT_EQ(p.value_ratio, 2);
  EXPECT_EQ(p.mix, 0.5);
  EXPECT_EQ(p.gain, 2);
  p = steering_values(ReferenceColor{50, 50, 50}, grey, 1, 1, -1, 0);
  // Not-a-number is the one value unequal to itself.
  EXPECT_NE(p.saturation_ratio, p.saturation_ratio);  // 0 / 0
  // Switched off: the plain division 50 / 100 would have given 0.5.
  EXPECT_EQ(p.value_ratio, 1);
  p = steering_values(reference, ColorSums{1, 0, 0, 0}, 1, 1, 0, 7);
  EXPECT_EQ(p.saturation_ratio, 1);
  EXPECT_TRUE(p.value_ratio > 1e308);
  // Red reference against a blue-violet average: the shift goes negative.
  p = steering_values(ReferenceColor{0, 254, 127}, ColorSums{3, 255, 0, 510}, 1, 1, 0, 0);
  // Reference hue 150 minus average hue 270, left negative and not wrapped into 0 to 360.
  EXPECT_EQ(p.hue_shift, -120);
}

SetColorArgs frame_args(int32_t w, int32_t h, int32_t rw, int32_t rh, bool paint,
                        int32_t colour, int32_t t) {
  return SetColorArgs{w, h, 0, 0, rw, rh, paint, colour, t};
}

TEST(SetColor, StoresTheMeanBeforePaintingTheFrame) {
  // (B, G, R, A) = (10, 20, 30, 255), (20, 40, 60, 255), (0, 0, 0, 0).
  uint32_t px[3] = {rgb(30, 20, 10), rgb(60, 40, 20), 0};
  ReferenceColor ref = {1, 2, 3};
  ASSERT_TRUE(set_color(px, frame_args(3, 1, 3, 1, true, -1, 1), &ref));
  // (30 + 60) / 2: the invisible third pixel adds neither to the sum nor to the count. Painting
  // first would have made this mean 255.
  EXPECT_EQ(ref.red, 45);
  EXPECT_EQ(ref.green, 30);
  EXPECT_EQ(ref.blue, 15);
  for (uint32_t p : px) EXPECT_EQ(p, 0xFFFFFFFFu);  // colour -1: opaque white
}

TEST(SetColor, NothingCountedLeavesReferenceAndBuffer) {
  uint32_t px[4] = {rgb(1, 2, 3, 0), rgb(4, 5, 6, 0), rgb(7, 8, 9, 0), rgb(9, 9, 9)};
  ReferenceColor ref = {1, 2, 3};
  // Rectangle of the first three pixels, all invisible; frame asked for.
  EXPECT_FALSE(set_color(px, SetColorArgs{4, 1, -1, 0, 3, 1, true, 0x123456, 5}, &ref));
  // A frame was requested, but with nothing counted it must not be drawn either.
  EXPECT_EQ(px[0], rgb(1, 2, 3, 0));
  EXPECT_EQ(px[2], rgb(7, 8, 9, 0));
  EXPECT_EQ(ref.red, 1);
  EXPECT_EQ(ref.green, 2);
  EXPECT_EQ(ref.blue, 3);
  // Refused sizes never reach the memory behind px.
  const SetColorArgs refused[] = {
      {0, 1, 0, 0, 4, 1, true, 0, 1},      {4, -1, 0, 0, 4, 1, true, 0, 1},
      {65536, 65536, 0, 0, 4, 1, true, 0, 1}, {kMax, kMax, 0, 0, kMax, kMax, true, 0, 1},
      {kMin, kMin, kMin, kMin, kMin, kMin, true, kMin, kMin},
  };
  // px has only four words, so a size accepted by mistake would send the call past its end. 65536
  // x 65536 wraps to 0 in 32 bits.
  for (const SetColorArgs& a : refused) EXPECT_FALSE(set_color(px, a, &ref));
  EXPECT_EQ(ref.red, 1);
}

TEST(SetColor, ExtremeRectangleArgumentsStayInsideTheBuffer) {
  std::vector<uint32_t> px(4 * 4, rgb(10, 20, 30));
  ReferenceColor ref = {0, 0, 0};
  const int32_t extremes[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
  for (int32_t cx : extremes)
    for (int32_t rw : extremes)
      for (int32_t t : {kMin, 1, kMax}) {
        // cx is halved before the sign change because -kMin doesn't fit in 32 bits.
        SetColorArgs a = {4, 4, cx, -(cx / 2), rw, rw, true, kMax, t};
        set_color(px.data(), a, &ref);  // ASan and UBSan judge the call
      }
  // Earlier frames left opaque pixels, so the buffer still has something to count.
  EXPECT_TRUE(set_color(px.data(), SetColorArgs{4, 4, 0, 0, kMax, kMax, false, 0, 0}, &ref));
}

TEST(MatchToReference, GreyAverageExample) {
  uint32_t px[4] = {rgb(100, 100, 100), rgb(100, 110, 90), rgb(100, 90, 110),
                    rgb(1, 2, 3, 0)};
  const ReferenceColor ref = {200, 100, 50};
  // The visible pixels average (100, 100, 100), so the hue shift is 20, the saturation ratio
  // infinite and the value ratio 2.
  ASSERT_TRUE(match_to_reference(px, KinmatchArgs{2, 2, 1, 1, 1, 1}, ref));
  EXPECT_EQ(px[0], rgb(200, 0, 0));
  // Hue 90 turns to 110 and value 110 doubles to 220 at full saturation; red is 220 / 6 = 36.67,
  // cut to 36.
  EXPECT_EQ(px[1], rgb(36, 220, 0));
  EXPECT_EQ(px[2], rgb(183, 0, 220));
  EXPECT_EQ(px[3], rgb(1, 2, 3, 0));
}

TEST(MatchToReference, NoVisiblePixelOrRefusedSizeChangesNothing) {
  uint32_t px[4] = {rgb(1, 2, 3, 0), rgb(4, 5, 6, 0), rgb(7, 8, 9, 0), rgb(9, 9, 9, 0)};
  const ReferenceColor ref = {200, 100, 50};
  EXPECT_FALSE(match_to_reference(px, KinmatchArgs{2, 2, 1, 1, 1, 1}, ref));
  EXPECT_EQ(px[1], rgb(4, 5, 6, 0));
  // This pixel is visible, so only the size check can make the calls below return false.
  uint32_t one = rgb(9, 9, 9);
  const KinmatchArgs refused[] = {{0, 1, 1, 1, 1, 1},     {1, 0, 1, 1, 1, 1},
                                  {-1, -1, 1, 1, 1, 1},   {65536, 65536, 1, 1, 1, 1},
                                  {kMax, kMax, 1, 1, 1, 1}, {kMin, -1, 1, 1, 1, 1}};
  for (const KinmatchArgs& a : refused) EXPECT_FALSE(match_to_reference(&one, a, ref));
  EXPECT_EQ(one, rgb(9, 9, 9));
}

}  // namespace
