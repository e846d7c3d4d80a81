// stillwick.auo as the editor drives it, under Wine: its table, the settings
// exchange, output jobs with the files that really appear on disk, and the
// pixels of those files read back by stb_image (not GDI+).
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "aligned_call.h"
#include "output_host.h"
#include "plain_conversion.h"
#include "png_file.h"
#include "scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::set<std::string>;
using Calls = std::vector<HostCall>;
using K = HostCallKind;

// Runs output jobs in the loaded plug-in and checks what they leave behind: the host calls in
// order, the file names in a scratch folder and the decoded pixels. A settings record, with the
// pattern text first and the opacity word at offset 256, is stored before a job and holds until
// the next one; a test that stores none works with "_%05d" and no opacity. Host frames are blue,
// green, red with the bottom row first, and the expected pixels come from a separate plain
// conversion.
Bytes record(const std::string& pattern, int32_t right_half_alpha) {
  Bytes r(260, 0);
  memcpy(r.data(), pattern.data(), pattern.size());
  memcpy(r.data() + 256, &right_half_alpha, 4);
  return r;
}

Bytes solid_frame(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Bytes f(plain_stride(w) * h, 0x77);  // padding that is no pixel
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[y * plain_stride(w) + 3 * x];
      p[0] = b, p[1] = g, p[2] = r;
    }
  return f;
}

// What the file must hold, as stb_image gives it (red, green, blue, alpha),
// from the plain conversion of the host frame.
Bytes expected_rgba(const Bytes& frame, int w, int h, bool right_half_alpha) {
  // The halves round down: 641 gives 320, and 1 gives 0, an empty result.
  int width = right_half_alpha ? w / 2 : w;
  Bytes bgra(4 * static_cast<size_t>(width) * h);
  if (right_half_alpha)
    plain_halves_to_argb32(frame.data(), w, h, bgra.data());
  else
    plain_bgr24_to_argb32(frame.data(), w, h, bgra.data());
  for (size_t p = 0; p < bgra.size(); p += 4) std::swap(bgra[p], bgra[p + 2]);
  return bgra;
}

// The calls a frame that is not stopped makes, in order: the abort question,
// the progress, the frame (null where shown is false), the preview.
Calls frame_calls(int i, int n, bool shown = true) {
  return {{K::is_abort, 0, 0, FALSE}, {K::rest_time_disp, i, n, TRUE}, {K::get_video, i, 0, shown},
          {K::update_preview, 0, 0, TRUE}};
}
const HostCall stop = {K::is_abort, 0, 0, TRUE};

Bytes decoded(const std::string& path, int* w, int* h) {
  DecodedPng png;
  // A failed read is recorded without ending the test, so a caller that indexes into the result
  // has to check its size first.
  EXPECT_TRUE(read_png(path, &png)) << path;
  *w = png.w;
  *h = png.h;
  return png.rgba;
}

class Stillwick : public ::testing::Test {
 protected:
  PluginDll dll;
  void SetUp() override { ASSERT_TRUE(load_plugin(dll, STILLWICK_AUO, "GetOutputPluginTable")); }
  void TearDown() override { unload_plugin(dll); }
  OUTPUT_PLUGIN_TABLE* table() { return output_table(dll); }
  // Left out, the second argument turns opacity off again. ASSERT_EQ returns from this helper
  // alone; the calling test carries on.
  void settings(const std::string& pattern, int32_t right_half_alpha = 0) {
    ASSERT_EQ(output_config_set(dll, record(pattern, right_half_alpha)), 260);
  }
  // One job through the test host: n frames, frame i from make(i).
  template <class Make>
  BOOL job(const std::string& savefile, int w, int h, int n, Make make) {
    OutputJob j;
    j.w = w, j.h = h, j.n = n;
    j.savefile = savefile;
    for (int i = 0; i < n; ++i) j.frames.push_back(make(i));
    return run_output_job(dll, j);
  }
};

TEST_F(Stillwick, TableNamesTheFormatAndItsFileFilter) {
  OUTPUT_PLUGIN_TABLE* t = table();
  EXPECT_EQ(t->flag, 0);
  EXPECT_STREQ(t->name, "Stillwick");
  static const char filter[] = "PNG File (*.png)\0*.png\0AllFile (*.*)\0*.*\0";
  EXPECT_EQ(memcmp(t->filefilter, filter, sizeof filter), 0);  // with the closing "\0\0"
  EXPECT_EQ(t->information, nullptr);
  EXPECT_EQ(t->func_init, nullptr);
  EXPECT_EQ(t->func_exit, nullptr);
  EXPECT_TRUE(t->func_output && t->func_config && t->func_config_get && t->func_config_set);
  for (int r : t->reserve) EXPECT_EQ(r, 0);
  FARPROC get = GetProcAddress(dll.module, "GetOutputPluginTable");
  EXPECT_EQ(reinterpret_cast<void*>(plugin_call(get)), dll.table);
}

TEST_F(Stillwick, SettingsRecordIsExchangedWhole) {
  EXPECT_EQ(output_config_get(dll), record("_%05d", 0));
  // A null buffer asks for the size needed, 260; a short buffer gets the same answer and stays
  // untouched.
  EXPECT_EQ(plugin_call(table()->func_config_get, static_cast<void*>(nullptr), 0), 260u);
  Bytes small(100, 0xCC);  // too small a buffer gets nothing
  EXPECT_EQ(plugin_call(table()->func_config_get, static_cast<void*>(small.data()), 100), 260u);
  EXPECT_EQ(small, Bytes(100, 0xCC));

  Bytes mine = record("frame-%d", 2);
  mine[200] = 0x5A;  // behind the NUL: kept as it is
  // One byte short or long is refused with 0, and the defaults read back below show that neither
  // attempt stored a part.
  for (size_t size : {259u, 261u}) {
    Bytes sized = mine;
    sized.resize(size);
    EXPECT_EQ(output_config_set(dll, sized), 0);
  }
  EXPECT_EQ(output_config_get(dll), record("_%05d", 0));
  EXPECT_EQ(output_config_set(dll, mine), 260);
  EXPECT_EQ(output_config_get(dll), mine);
}

struct OnDisk {
  const char* save;     // behind the case's folder; "~" at the front: relative, run from the folder
  const char* pattern;
  int frames;
  const char* listed;   // the folder whose files are checked, behind the case's folder
  Names files;
};

// The save name is cut at the last dot behind the last backslash and the formatted number goes
// between: "a.b" + "_00000" + ".png". The dot in "my.dir" lies before the backslash and does not
// count. "%01d" still gives 10 both its digits, since a width is a minimum.
const OnDisk on_disk[] = {
    {"clip.png", "_%05d", 2, "", {"clip_00000.png", "clip_00001.png"}},
    {"clip", "_%05d", 1, "", {"clip_00000"}},              // no dot: no extension
    {"a.b.png", "_%05d", 1, "", {"a.b_00000.png"}},        // the last dot only
    {"my.dir\\clip", "_%05d", 1, "my.dir", {"clip_00000"}},  // a dot in the folder
    {"clip.", "_%05d", 1, "", {"clip_00000"}},             // "clip_00000." loses its dot on disk
    {"clip.png", "_%01d", 11, "",
     {"clip_0.png", "clip_1.png", "clip_2.png", "clip_3.png", "clip_4.png", "clip_5.png", "clip_6.png",
      "clip_7.png", "clip_8.png", "clip_9.png", "clip_10.png"}},  // wider than the field
    {"clip.png", "", 3, "", {"clip.png"}},                 // empty pattern: one file, replaced
    {"clip.png", "-last", 3, "", {"clip-last.png"}},       // no conversion: likewise
    {"~clip.png", "_%05d", 1, "", {"clip_00000.png"}},     // no backslash: the current folder
    {"~", "_%05d", 2, "", {"_00000", "_00001"}},           // empty save name: the number alone
};

TEST_F(Stillwick, FilesOnDiskAreNamedFromTheSaveNameAndPattern) {
  char was[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, was);
  int k = 0;
  for (const OnDisk& c : on_disk) {
    std::string name = "naming" + std::to_string(k++);
    std::string folder = scratch_folder(name);
    // The subfolder has to exist before the job, since the plug-in creates no folders.
    std::string listed = *c.listed ? scratch_folder(name + "\\" + c.listed) : folder;
    bool relative = c.save[0] == '~';
    std::string save = relative ? std::string(c.save + 1) : folder + "\\" + c.save;
    // The current folder belongs to the whole process, so it is switched for the job alone and put
    // back before the files are examined.
    SetCurrentDirectoryA(folder.c_str());
    settings(c.pattern);
    // Blue is 10 * i, so a file that was replaced tells which frame wrote it last: 20 after three
    // frames.
    EXPECT_TRUE(job(save, 2, 2, c.frames, [](int i) { return solid_frame(2, 2, uint8_t(10 * i), 0, 0); }));
    SetCurrentDirectoryA(was);
    EXPECT_EQ(files_in(listed), c.files) << c.save << " " << c.pattern;
    if (c.files.size() == 1 && c.frames > 1) {  // the last frame's file remains
      int w, h;
      Bytes got = decoded(listed + "\\" + *c.files.begin(), &w, &h);
      EXPECT_EQ(got, expected_rgba(solid_frame(2, 2, uint8_t(10 * (c.frames - 1)), 0, 0), 2, 2, false));
    }
  }
}

TEST_F(Stillwick, OpaqueFramesAreWrittenPixelForPixel) {
  std::string folder = scratch_folder("opaque");
  // Widths 1 to 4 need 1, 2, 3 and 0 padding bytes to bring a row to a multiple of four.
  struct Size { int w, h; } sizes[] = {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {7, 5}, {64, 2}};
  for (Size s : sizes) {
    Bytes frame = noise_frame(s.w, s.h, s.w * 977 + s.h);
    std::string save = folder + "\\w" + std::to_string(s.w) + ".png";
    ASSERT_TRUE(job(save, s.w, s.h, 1, [&](int) { return frame; }));
    int w, h;
    Bytes got = decoded(folder + "\\w" + std::to_string(s.w) + "_00000.png", &w, &h);
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
    EXPECT_EQ(got, expected_rgba(frame, s.w, s.h, false)) << s.w << "x" << s.h;
  }
}

TEST_F(Stillwick, BottomRowOfTheHostFrameIsTheLastRowOfTheFile) {
  std::string folder = scratch_folder("turn");
  Bytes frame = solid_frame(4, 2, 0, 0, 255);               // both rows red...
  // Four pixels of 3 bytes make rows of 12 without padding, so offset 12 starts the second row in
  // memory, which is the upper one in the picture. Blue goes to 255 and red to 0.
  for (int x = 0; x < 4; ++x) frame[12 + 3 * x] = 255, frame[12 + 3 * x + 2] = 0;  // ...top row blue
  ASSERT_TRUE(job(folder + "\\t.png", 4, 2, 1, [&](int) { return frame; }));
  int w, h;
  Bytes got = decoded(folder + "\\t_00000.png", &w, &h);
  ASSERT_EQ(got.size(), 32u);
  for (int x = 0; x < 4; ++x) {
    // Decoded rows take 16 bytes and start at the top: bytes 0 to 15 are blue, 16 to 31 red.
    EXPECT_EQ(Bytes(got.begin() + 4 * x, got.begin() + 4 * x + 4), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(Bytes(got.begin() + 16 + 4 * x, got.begin() + 20 + 4 * x), (Bytes{255, 0, 0, 255}));
  }
}

TEST_F(Stillwick, RightHalfGivesTheOpacityOfTheLeftHalf) {
  std::string folder = scratch_folder("alpha");
  settings("_%d", 2);  // any non-zero word is on
  // Opacity is a weighted brightness: pure red, green and blue give 76, 149 and 28, together 253,
  // while white gives 255. The weighted sum is therefore rounded down once, not colour by colour.
  struct Half { uint8_t b, g, r, alpha; } halves[] = {
      {255, 255, 255, 255}, {0, 0, 0, 0}, {128, 128, 128, 128}, {0, 0, 255, 76}, {0, 255, 0, 149}, {255, 0, 0, 28},
  };
  const int w = 641, h = 2;  // column 640 belongs to neither half
  auto frame = [&](int i) {
    Bytes f = solid_frame(w, h, 40, 80, 120);
    // 641 / 2 = 320, so columns 320 to 639 carry the opacity and the last column keeps the left
    // half's colour.
    for (int y = 0; y < h; ++y)
      for (int x = w / 2; x < w - 1; ++x) {
        uint8_t* p = &f[y * plain_stride(w) + 3 * x];
        p[0] = halves[i].b, p[1] = halves[i].g, p[2] = halves[i].r;
      }
    return f;
  };
  ASSERT_TRUE(job(folder + "\\a.png", w, h, 6, frame));
  for (int i = 0; i < 6; ++i) {
    int got_w, got_h;
    Bytes got = decoded(folder + "\\a_" + std::to_string(i) + ".png", &got_w, &got_h);
    EXPECT_EQ(got_w, 320);
    EXPECT_EQ(got_h, 2);
    Bytes want;
    for (int p = 0; p < 320 * 2; ++p) want.insert(want.end(), {120, 80, 40, halves[i].alpha});
    EXPECT_EQ(got, want) << "alpha " << int(halves[i].alpha);  // colour kept even where alpha is 0
  }

  std::string noisy = scratch_folder("alpha_noise");
  // These widths give 1, 1, 2, 2 and 4 pixels. The pattern set above still holds, hence names such
  // as "n9_0.png".
  for (int fw : {2, 3, 4, 5, 9}) {
    Bytes f = noise_frame(fw, 3, fw);
    ASSERT_TRUE(job(noisy + "\\n" + std::to_string(fw) + ".png", fw, 3, 1, [&](int) { return f; }));
    int got_w, got_h;
    Bytes got = decoded(noisy + "\\n" + std::to_string(fw) + "_0.png", &got_w, &got_h);
    EXPECT_EQ(got, expected_rgba(f, fw, 3, true)) << fw;
  }
}

TEST_F(Stillwick, OnePixelWideFrameWithOpacityWritesNothing) {
  std::string folder = scratch_folder("narrow");
  settings("_%05d", 1);
  EXPECT_TRUE(job(folder + "\\n.png", 1, 4, 2, [](int) { return solid_frame(1, 4, 1, 2, 3); }));
  EXPECT_EQ(files_in(folder), Names{});
}

TEST_F(Stillwick, FrameLoopCallsTheHostInOrder) {
  std::string folder = scratch_folder("loop");
  OutputJob j;
  j.w = 2, j.h = 2, j.n = 3;
  j.savefile = folder + "\\f.png";
  j.frames = {solid_frame(2, 2, 1, 1, 1), {}, solid_frame(2, 2, 3, 3, 3)};  // frame 1 is null
  EXPECT_TRUE(run_output_job(dll, j));
  Calls want;
  for (int i = 0; i < 3; ++i)
    for (const HostCall& c : frame_calls(i, 3, i != 1)) want.push_back(c);
  EXPECT_EQ(j.calls, want);
  EXPECT_EQ(files_in(folder), (Names{"f_00000.png", "f_00002.png"}));
}

TEST_F(Stillwick, AbortStopsBeforeTheFrameItIsSeenAt) {
  std::string folder = scratch_folder("abort");
  OutputJob first;
  first.w = 2, first.h = 2, first.n = 4;
  first.savefile = folder + "\\f.png";
  for (int i = 0; i < 4; ++i) first.frames.push_back(solid_frame(2, 2, 9, 9, 9));
  // abort_at is the index of the question answered TRUE; with 0 not even the first progress call
  // is made.
  first.abort_at = 0;
  EXPECT_TRUE(run_output_job(dll, first));
  EXPECT_EQ(first.calls, Calls{stop});
  EXPECT_EQ(files_in(folder), Names{});

  // The copy brings along the stop recorded for first, so the exact comparison below holds only if
  // run_output_job empties calls at the start. Expected are 4 + 4 + 1 calls.
  OutputJob middle = first;
  middle.abort_at = 2;
  EXPECT_TRUE(run_output_job(dll, middle));
  Calls want = frame_calls(0, 4);
  for (const HostCall& c : frame_calls(1, 4)) want.push_back(c);
  want.push_back(stop);
  EXPECT_EQ(middle.calls, want);
  EXPECT_EQ(files_in(folder), (Names{"f_00000.png", "f_00001.png"}));
}

TEST_F(Stillwick, FramesThatCannotBeWrittenAreSkippedAndTheJobSucceeds) {
  std::string folder = scratch_folder("skipped");
  // 794 letters plus "_00000" make the 800 bytes; the job accepts the save name, and the frame's
  // file is what fails. The bad sizes still come with real 2 x 2 pixels, so the size alone
  // decides.
  struct Case {
    const char* why;
    std::string save;
    int w, h;
  } cases[] = {
      {"missing folder", folder + "\\missing\\f.png", 2, 2},
      {"file name of 800 bytes", folder + "\\" + std::string(794, 'f'), 2, 2},
      {"no width", folder + "\\f.png", 0, 2},
      {"no height", folder + "\\f.png", 2, 0},
      {"negative width", folder + "\\f.png", -2, 2},
  };
  for (const Case& c : cases) {
    OutputJob j;
    j.w = c.w, j.h = c.h, j.n = 2;
    j.savefile = c.save;
    j.frames = {solid_frame(2, 2, 5, 5, 5), solid_frame(2, 2, 6, 6, 6)};
    EXPECT_TRUE(run_output_job(dll, j)) << c.why;
    Calls want = frame_calls(0, 2);
    for (const HostCall& s : frame_calls(1, 2)) want.push_back(s);
    EXPECT_EQ(j.calls, want) << c.why;
    EXPECT_EQ(files_in(folder), Names{}) << c.why;
  }
  EXPECT_EQ(GetFileAttributesA((folder + "\\missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Stillwick, NoFramesMeansNoCalls) {
  for (int n : {0, -1}) {
    OutputJob j;
    j.w = 2, j.h = 2, j.n = n;
    j.savefile = scratch_folder("none") + "\\f.png";
    EXPECT_TRUE(run_output_job(dll, j));
    // With 0 or -1 frames not even the abort question is asked.
    EXPECT_EQ(j.calls, Calls{});
  }
}

TEST_F(Stillwick, ExistingFilesAreReplaced) {
  std::string folder = scratch_folder("replace");
  ASSERT_TRUE(job(folder + "\\r.png", 3, 2, 2, [](int i) { return solid_frame(3, 2, 1, 2, uint8_t(i)); }));
  // This job writes one frame, so r_00001.png has to survive from the first job. The new size
  // shows that nothing of the 3 x 2 picture remains in r_00000.png.
  Bytes second = noise_frame(5, 4, 99);
  ASSERT_TRUE(job(folder + "\\r.png", 5, 4, 1, [&](int) { return second; }));
  int w, h;
  EXPECT_EQ(decoded(folder + "\\r_00000.png", &w, &h), expected_rgba(second, 5, 4, false));
  EXPECT_EQ(files_in(folder), (Names{"r_00000.png", "r_00001.png"}));
}

TEST_F(Stillwick, RefusedPatternOrSaveNameFailsTheJobWithoutAFile) {
  std::string folder = scratch_folder("refused");
  // 256 letters fill the pattern field without a NUL. The zero word behind it ends the text when
  // r.data() is printed below.
  Bytes unterminated(260, 'a');
  memset(unterminated.data() + 256, 0, 4);
  // Besides the unterminated one, these ask printf for more than one plain int: a pointer, a
  // second argument, a width argument, a wider integer, an overlong field or an unfinished
  // conversion.
  const Bytes records[] = {record("%s", 0), record("%n", 0), record("_%d%d", 0), record("%*d", 0),
                           record("%lld", 0), record("_%0999d", 0), record("%", 0), unterminated};
  for (const Bytes& r : records) {
    // Storing succeeds even for these; the pattern is judged when the job starts, before its first
    // host call.
    ASSERT_EQ(output_config_set(dll, r), 260);
    OutputJob j;
    j.w = 2, j.h = 2, j.n = 2;
    j.savefile = folder + "\\f.png";
    j.frames = {solid_frame(2, 2, 5, 5, 5), solid_frame(2, 2, 6, 6, 6)};
    EXPECT_FALSE(run_output_job(dll, j)) << r.data();
    EXPECT_EQ(j.calls, Calls{}) << r.data();
  }
  // A valid pattern again, so the failure below comes from the name.
  settings("_%05d");
  OutputJob long_name;
  long_name.w = 2, long_name.h = 2, long_name.n = 1;
  // Folder, backslash and letters add up to 1024: with a folder of 40 bytes that is 40 + 1 + 983.
  long_name.savefile = folder + "\\" + std::string(1024 - folder.size() - 1, 'f');
  ASSERT_EQ(long_name.savefile.size(), 1024u);
  long_name.frames = {solid_frame(2, 2, 5, 5, 5)};
  EXPECT_FALSE(run_output_job(dll, long_name));
  EXPECT_EQ(long_name.calls, Calls{});
  EXPECT_EQ(files_in(folder), Names{});
}

}  // namespace
