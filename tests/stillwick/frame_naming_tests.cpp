// Save-name split and frame paths, from the save name the host's dialog
// gives to the path of a numbered frame, with the limits of the buffers.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "frame_path.h"
#include "number_pattern.h"

namespace {

struct Naming {
  const char* save;
  const char* pattern;
  int frame;
  const char* path;
};

const Naming naming[] = {
    {"D:\\out\\clip.png", "_%05d", 0, "D:\\out\\clip_00000.png"},
    {"D:\\out\\clip.png", "_%05d", 41, "D:\\out\\clip_00041.png"},
    {"D:\\out\\clip.png", "_%05d", 100000, "D:\\out\\clip_100000.png"},
    {"D:\\out\\clip", "_%05d", 0, "D:\\out\\clip_00000"},          // no dot
    {"D:\\out\\a.b.png", "_%05d", 0, "D:\\out\\a.b_00000.png"},    // last dot only
    {"D:\\my.dir\\clip", "_%05d", 0, "D:\\my.dir\\clip_00000"},    // dot in the folder
    {"D:\\out\\clip.", "_%05d", 0, "D:\\out\\clip_00000."},        // trailing dot is the extension
    {"clip.png", "_%05d", 3, "clip_00003.png"},                     // no backslash
    {"", "_%05d", 1, "_00001"},                                     // empty save name
    {"D:\\out\\", "_%05d", 2, "D:\\out\\_00002"},                   // folder alone
    {"D:\\out\\.png", "_%05d", 2, "D:\\out\\_00002.png"},
    {"D:\\out\\clip.png", "", 5, "D:\\out\\clip.png"},             // empty pattern
    {"D:\\out\\clip.png", "-last", 5, "D:\\out\\clip-last.png"},   // no conversion
};

std::string frame_path(const char* save, const char* pattern, int frame) {
  SaveName name;
  NumberPattern p;
  char number[NUMBER_TEXT_BYTES];
  EXPECT_TRUE(split_save_name(save, &name));
  EXPECT_EQ(check_number_pattern(pattern, strlen(pattern) + 1, &p), PATTERN_OK);
  EXPECT_GE(format_number(p, frame, number, sizeof number), 0);
  EXPECT_TRUE(build_frame_path(&name, number));
  return name.path;
}

TEST(FrameNaming, PathsOfTheSaveNamesAUserCanGive) {
  for (const Naming& c : naming) EXPECT_EQ(frame_path(c.save, c.pattern, c.frame), c.path) << c.save;
}

TEST(FrameNaming, SplitKeepsFolderBaseAndExtension) {
  SaveName name;
  ASSERT_TRUE(split_save_name("D:\\my.dir\\a.b.png", &name));
  EXPECT_EQ(name.folder_length, strlen("D:\\my.dir\\"));
  EXPECT_STREQ(name.base, "a.b");
  EXPECT_STREQ(name.extension, ".png");
}

TEST(FrameNaming, SaveNameOfMoreThan1023BytesIsRefused) {
  std::string save = "D:\\" + std::string(1020, 'a');
  SaveName name;
  ASSERT_EQ(save.size(), 1023u);
  EXPECT_TRUE(split_save_name(save.c_str(), &name));
  save += 'a';
  EXPECT_FALSE(split_save_name(save.c_str(), &name));
  EXPECT_FALSE(split_save_name(nullptr, &name));
}

TEST(FrameNaming, FileNameOf800BytesOrPathOf1024IsNotBuilt) {
  SaveName name;
  std::string file(795, 'f');  // + "_" + 3 digits = 799
  ASSERT_TRUE(split_save_name(("D:\\" + file).c_str(), &name));
  EXPECT_TRUE(build_frame_path(&name, "_123"));
  EXPECT_EQ(strlen(name.path), 3u + 799u);
  EXPECT_FALSE(build_frame_path(&name, "_1234"));
  EXPECT_STREQ(name.path, "D:\\");  // the folder part alone, never a cut name

  std::string folder = "D:\\" + std::string(220, 'd') + "\\";
  std::string deep = folder + folder.substr(3) + folder.substr(3) + folder.substr(3) + std::string(129, 'f');
  ASSERT_EQ(deep.size(), 1016u);
  ASSERT_TRUE(split_save_name(deep.c_str(), &name));
  EXPECT_TRUE(build_frame_path(&name, "_123456"));  // 1023 bytes
  EXPECT_EQ(strlen(name.path), 1023u);
  EXPECT_FALSE(build_frame_path(&name, "_1234567"));
  EXPECT_EQ(strlen(name.path), name.folder_length);
}

}  // namespace
