// plughost's pictures under Wine, through lua and output: files the image
// reader must refuse (16-bit PPM, over the size limit) get one line and
// exit 1, never a fault; lua writes the format its --out names; a frames
// folder goes in natural name order; the largest picture taken runs.
#include <stdio.h>
#include <string.h>

#include "cli_expect.h"
#include "cli_pictures.h"
#include "host_frames.h"
#include "image_file.h"
#include "plugin_dll.h"
#include "zero_png.h"

namespace {

// A 16-bit PPM (maximum 65535) of w x h, the kind stb 2.27 reads past.
std::vector<uint8_t> ppm16(int w, int h) {
  std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
  std::vector<uint8_t> b(head.begin(), head.end());
  for (size_t i = 0; i < static_cast<size_t>(w) * h * 6; ++i) b.push_back(static_cast<uint8_t>(i * 13));
  return b;
}

class Pictures : public ::testing::Test {
 protected:
  std::string dir, script;
  void SetUp() override {
    dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    script = dir + "/ok.lua";
    ASSERT_TRUE(write_bytes(script, {'\n'}));
  }
  std::string folder(const std::string& name) {
    std::string d = dir + "/" + name;
    CreateDirectoryA(host_path(d).c_str(), nullptr);
    return d;
  }
};

TEST_F(Pictures, RefusedFilesGetOneLineAndExit1NeverAFault) {
  std::string big16 = dir + "/big16.ppm", over = dir + "/over.png", out = dir + "/out.png", log = dir + "/job.txt";
  ASSERT_TRUE(write_bytes(big16, ppm16(1024, 1024)));
  ASSERT_TRUE(write_bytes(over, zero_png(12000, 12000)));
  std::string small16 = folder("small16"), huge = folder("huge");
  ASSERT_TRUE(write_bytes(small16 + "/f0.ppm", ppm16(16, 16)));
  ASSERT_TRUE(write_bytes(huge + "/f0.png", zero_png(12000, 12000)));
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"lua", script, "--image", big16, "--out", out}, "big16.ppm: cannot decode it: 16-bit PGM/PPM is not supported"},
      {{"lua", script, "--image", over, "--out", out}, "over.png: cannot decode it: 12000x12000 is larger than plughost takes"},
      {{"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--frames", small16},
       "f0.ppm: not an image it can decode: 16-bit PGM/PPM is not supported"},
      {{"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--frames", huge}, "12000x12000 is larger than plughost takes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    expect_refusal(run_plughost(k.args), 1, k.says, {out, log});
  }
}

// The largest picture plughost takes goes through a whole job; a row more,
// or the size that ran out of memory, is refused before the job starts.
TEST_F(Pictures, SizeLimitHoldsAtItsEdge) {
  std::string log = dir + "/job.txt";
  PlughostRun r = run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--test-pattern", "1x8192x4096"});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> f;
  test_pattern_frame(0, 1, 8192, 4096, f);
  EXPECT_EQ(text_of(log), "job 8192 4096 1 30 1 7\nframe 0 " + std::to_string(frame_sum(f)) + "\n");
  std::string log2 = dir + "/job2.txt";
  expect_refusal(run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log2, "--test-pattern", "1x8192x4097"}), 1,
                 "--test-pattern: 8192x4097 is larger than plughost takes (at most 33554432 pixels and 16384 a side)",
                 {log2});
  expect_refusal(run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log2, "--test-pattern", "1x16384x12000"}),
                 1, "16384x12000 is larger than plughost takes", {log2});
}

// Memory that runs out in plughost's own code, here for the first frame
// once the plug-in has taken the address space, is one line and exit 1.
TEST_F(Pictures, RunningOutOfMemoryIsOneLineAndExit1) {
  std::string rec = dir + "/hog.rec", log = dir + "/job.txt";
  const int32_t r[2] = {0x474F4C46, -1};
  ASSERT_TRUE(write_bytes(rec, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(r), reinterpret_cast<const uint8_t*>(r + 2))));
  expect_refusal(run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--test-pattern", "1x4000x3000",
                               "--config", rec}),
                 1, "plughost: out of memory", {});
  EXPECT_EQ(text_of(log), "job 4000 3000 1 30 1 -1\n");
}

TEST_F(Pictures, FramesFolderInNaturalOrder) {
  std::string frames = folder("frames");
  const char* names[] = {"img1.png", "img2.png", "img10.png", "p00.bmp", "P11.PNG"};  // the order wanted
  std::string want = "job 3 2 5 30 1 7\n";
  for (int i = 4; i >= 0; --i) {  // written in reverse, so no folder order helps
    Image img = picture(3, 2, 5 + 2 * i);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(image_encode(img, image_format_for_name(names[i]), bytes));
    ASSERT_TRUE(write_bytes(frames + "/" + names[i], bytes));
  }
  for (int i = 0; i < 5; ++i) {
    std::vector<uint8_t> f;
    host_frame_from_image(picture(3, 2, 5 + 2 * i), f);
    want += "frame " + std::to_string(i) + " " + std::to_string(frame_sum(f)) + "\n";
  }
  std::string log = dir + "/job.txt";
  PlughostRun r = run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--frames", frames, "--quiet"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(text_of(log), want);
}

TEST_F(Pictures, LuaWritesTheFormatItsOutNames) {
  Image in = picture(6, 4, 3);
  for (int i = 0; i < 24; ++i) in.bgra[i * 4 + 3] = 255;  // opaque, so JPEG loses only colour detail
  std::vector<uint8_t> png;
  ASSERT_TRUE(image_encode_png(in, png));
  std::string image = dir + "/in.png";
  ASSERT_TRUE(write_bytes(image, png));
  struct Out {
    const char* name;
    std::vector<uint8_t> signature;
    bool exact;
  } outs[] = {{"a.png", {0x89, 'P', 'N', 'G'}, true},
              {"b.BMP", {'B', 'M'}, true},
              {"c.jpg", {0xFF, 0xD8, 0xFF}, false},
              {"d.jpeg", {0xFF, 0xD8, 0xFF}, false}};
  for (const Out& o : outs) {
    SCOPED_TRACE(o.name);
    std::string path = dir + "/" + o.name;
    PlughostRun r = run_plughost({"lua", script, "--image", image, "--out", path});
    ASSERT_EQ(r.code, 0u) << r.err;
    std::vector<uint8_t> b;
    ASSERT_TRUE(read_bytes(path, b));
    ASSERT_GT(b.size(), o.signature.size());
    EXPECT_TRUE(std::equal(o.signature.begin(), o.signature.end(), b.begin()));
    Image back;
    std::string error;
    ASSERT_TRUE(image_decode(b.data(), b.size(), back, error)) << error;
    EXPECT_EQ(back.w, 6);
    EXPECT_EQ(back.h, 4);
    if (o.exact) {
      EXPECT_EQ(memcmp(back.bgra, in.bgra, in.size()), 0);
    }
  }
  for (const char* name : {"e.gif", "f.tiff", "noext"}) {
    SCOPED_TRACE(name);
    std::string path = dir + "/" + name;
    expect_refusal(run_plughost({"lua", script, "--image", image, "--out", path}), 1,
                   "writes .png, .bmp or .jpg only", {path});
  }
}

}  // namespace
