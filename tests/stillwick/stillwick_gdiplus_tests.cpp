// The frame writer's GDI+ calls, seen through the stand-in gdiplus.dll that
// sits next to this program: their order, their arguments, what is released
// on every way out, and the frames that fail before GDI+ is started.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_gdiplus.h"
#include "output_host.h"
#include "plain_conversion.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Whats = std::vector<std::string>;

class Gdiplus : public ::testing::Test {
 protected:
  PluginDll dll;
  FakeGdiplusSetScript set_script = nullptr;
  FakeGdiplusLog log = nullptr;

  void SetUp() override {
    ASSERT_TRUE(load_plugin(dll, STILLWICK_AUO, "GetOutputPluginTable"));
    // GetModuleHandleA finds only modules already loaded, so load_plugin has to come first. The
    // real GDI+ has no such exports and would stop at the assertion below.
    HMODULE fake = GetModuleHandleA("gdiplus.dll");
    ASSERT_TRUE(fake);
    set_script = reinterpret_cast<FakeGdiplusSetScript>(reinterpret_cast<void*>(GetProcAddress(fake, "fake_gdiplus_set_script")));
    log = reinterpret_cast<FakeGdiplusLog>(reinterpret_cast<void*>(GetProcAddress(fake, "fake_gdiplus_log")));
    ASSERT_TRUE(set_script && log) << "stillwick.auo did not load the stand-in gdiplus.dll";
  }
  void TearDown() override { unload_plugin(dll); }

  void settings(const char* pattern, int32_t right_half_alpha) {
    // Zero filling also supplies the pattern's NUL, so the pattern has to stay under 256 bytes;
    // the opacity word follows at offset 256.
    Bytes r(260, 0);
    memcpy(r.data(), pattern, strlen(pattern));
    memcpy(r.data() + 256, &right_half_alpha, 4);
    ASSERT_EQ(output_config_set(dll, r), 260);
  }
  // One frame w x h through func_output with the given script; the calls.
  std::vector<FakeGdiplusCall> frame(const FakeGdiplusScript& s, int w, int h, const Bytes* pixels,
                                     const std::string& savefile = "Z:\\nowhere\\f.png") {
    set_script(&s);
    OutputJob job;
    job.w = w, job.h = h, job.n = 1;
    job.savefile = savefile;
    job.frames.push_back(pixels ? *pixels : Bytes());
    EXPECT_TRUE(run_output_job(dll, job));
    return *log();
  }
};

Whats whats(const std::vector<FakeGdiplusCall>& calls) {
  Whats w;
  for (const FakeGdiplusCall& c : calls) w.push_back(c.what);
  return w;
}

Bytes frame_bytes(int w, int h) {
  Bytes f(plain_stride(w) * h);
  // 37 is odd, so the values repeat only after 256 bytes: 11, 48, 85 and so on. Swapped channels
  // or rows therefore show.
  for (size_t k = 0; k < f.size(); ++k) f[k] = static_cast<uint8_t>(k * 37 + 11);
  return f;
}

TEST_F(Gdiplus, FrameStartsGdiplusMakesTheBitmapFindsPngSavesAndReleasesInOrder) {
  Bytes f = frame_bytes(5, 3);
  // "\x95\x5c" is a Shift-JIS kanji whose second byte is a backslash.
  std::vector<FakeGdiplusCall> calls = frame(FakeGdiplusScript{}, 5, 3, &f, "Z:\\out\\\x95\x5c.png");
  ASSERT_EQ(whats(calls), (Whats{"startup", "bitmap", "encoders_size", "encoders", "save", "dispose", "shutdown"}));
  EXPECT_EQ(calls[0].args, (std::vector<int>{1, 0, 0, 0, 0}));  // version 1, no callback, nothing suppressed
  EXPECT_EQ(calls[1].args, (std::vector<int>{5, 3, 20, 0x26200A, 1}));
  EXPECT_EQ(calls[4].args, (std::vector<int>{2, 0}));  // the png encoder, no parameters
  // Cut at its 0x5c byte, the kanji would fall apart; it has to arrive whole, as one wide
  // character, with the number placed before the extension.
  EXPECT_EQ(calls[4].path, L"Z:\\out\\\x8868_00000.png");
  Bytes want(4 * 5 * 3);
  plain_bgr24_to_argb32(f.data(), 5, 3, want.data());
  EXPECT_EQ(calls[4].pixels, want);  // the bitmap's memory is the converted frame, alive while saved
  EXPECT_EQ(calls[6].args, (std::vector<int>{0x5a5a}));
}

TEST_F(Gdiplus, OpacityVariantHandsHalfTheWidth) {
  settings("_%05d", 1);
  Bytes f = frame_bytes(9, 2);
  std::vector<FakeGdiplusCall> calls = frame(FakeGdiplusScript{}, 9, 2, &f);
  ASSERT_EQ(calls.size(), 7u);
  // 9 / 2 gives 4 pixels, 16 bytes a row; the ninth column is dropped.
  EXPECT_EQ(calls[1].args, (std::vector<int>{4, 2, 16, 0x26200A, 1}));
  Bytes want(4 * 4 * 2);
  plain_halves_to_argb32(f.data(), 9, 2, want.data());
  EXPECT_EQ(calls[4].pixels, want);
}

TEST_F(Gdiplus, FramesThatCannotBeHeldFailBeforeGdiplusStarts) {
  Bytes f = frame_bytes(4, 2);
  EXPECT_EQ(whats(frame(FakeGdiplusScript{}, 4, 2, nullptr)), Whats{});  // no pixels
  EXPECT_EQ(whats(frame(FakeGdiplusScript{}, 0, 2, &f)), Whats{});
  // Opacity goes on only now: a width of 1 is valid without it, but leaves 1 / 2 = 0 columns with
  // it.
  settings("_%05d", 1);
  Bytes narrow = frame_bytes(1, 2);
  EXPECT_EQ(whats(frame(FakeGdiplusScript{}, 1, 2, &narrow)), Whats{});  // no half to write
}

TEST_F(Gdiplus, EveryFailureReleasesWhatWasAcquired) {
  Bytes f = frame_bytes(4, 2);
  FakeGdiplusScript no_start, no_bitmap, no_png, no_list, no_save;
  no_start.startup_status = 1;
  no_bitmap.bitmap_status = 2;
  no_png.encoders = {L"image/bmp", L"image/PNG", L"image/jpeg"};  // the comparison is exact
  no_list.encoders = {};
  no_save.save_status = 7;
  // Cleanup mirrors how far the frame got: a failed startup gets no shutdown, a failed bitmap no
  // dispose, and an empty encoder list is not fetched.
  EXPECT_EQ(whats(frame(no_start, 4, 2, &f)), Whats{"startup"});
  EXPECT_EQ(whats(frame(no_bitmap, 4, 2, &f)), (Whats{"startup", "bitmap", "shutdown"}));
  EXPECT_EQ(whats(frame(no_png, 4, 2, &f)),
            (Whats{"startup", "bitmap", "encoders_size", "encoders", "dispose", "shutdown"}));
  EXPECT_EQ(whats(frame(no_list, 4, 2, &f)), (Whats{"startup", "bitmap", "encoders_size", "dispose", "shutdown"}));
  EXPECT_EQ(whats(frame(no_save, 4, 2, &f)),
            (Whats{"startup", "bitmap", "encoders_size", "encoders", "save", "dispose", "shutdown"}));
}

TEST_F(Gdiplus, FirstExactPngEncoderWins) {
  Bytes f = frame_bytes(4, 2);
  FakeGdiplusScript s;
  s.encoders = {L"image/PNG", L"image/png ", L"image/png", L"image/png"};
  std::vector<FakeGdiplusCall> calls = frame(s, 4, 2, &f);
  ASSERT_EQ(calls.size(), 7u);
  // The first two differ by case and by a trailing space; a 4 here would mean the last match was
  // taken.
  EXPECT_EQ(calls[4].args[0], 3);  // the third encoder's class
}

TEST_F(Gdiplus, EveryFrameStartsAndEndsGdiplusAndLooksTheEncoderUpAgain) {
  Bytes f = frame_bytes(2, 2);
  // The script is destroyed at the end of this statement, before the job runs, so this works only
  // with a set_script that keeps no pointer to it.
  set_script(std::make_unique<FakeGdiplusScript>().get());
  OutputJob job;
  job.w = 2, job.h = 2, job.n = 3;
  job.savefile = "Z:\\nowhere\\f.png";
  job.frames = {f, f, f};
  EXPECT_TRUE(run_output_job(dll, job));
  Whats one = {"startup", "bitmap", "encoders_size", "encoders", "save", "dispose", "shutdown"};
  Whats three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
  EXPECT_EQ(whats(*log()), three);
}

}  // namespace
