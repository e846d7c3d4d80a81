// The folder of a save name, which the output command checks before a job
// and lists after it, and where temporaries go beside an output: roots,
// drives, shares and both separators.
#include <gtest/gtest.h>

#include "path_parts.h"

namespace {

TEST(PathParts, FolderOfEachKindOfPath) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"out/frame.png", "out"},
      {"frame.png", "."},
      {"/work/a/b.png", "/work/a"},
      {"/frame.png", "/"},
      {"C:\\frame.png", "C:\\"},
      {"C:frame.png", "C:"},
      {"C:\\clips\\frame.png", "C:\\clips"},
      {"a\\b/c.png", "a\\b"},
      {"\\\\server\\share\\x.png", "\\\\server\\share"},
      {"Z:\\work\\\xE6\x97\xA5\\x.png", "Z:\\work\\\xE6\x97\xA5"},  // UTF-8 bytes are never separators
  };
  for (const auto& k : cases) EXPECT_EQ(folder_of(k.path), k.folder) << k.path;
}

TEST(PathParts, TemporariesGoInTheOutputsOwnFolder) {
  EXPECT_EQ(temporary_beside("out/a.wav", 12, 3, 0xABCDEF01u, ".part"), "out/~plughost-12-3-abcdef01.part");
  EXPECT_EQ(temporary_beside("a.wav", 12, 4, 1, ".new"), "~plughost-12-4-00000001.new");
  EXPECT_EQ(temporary_beside("C:a.wav", 7, 1, 2, ".part"), "C:~plughost-7-1-00000002.part");
  EXPECT_EQ(temporary_beside("C:\\x\\a.wav", 7, 1, 2, ".part"), "C:\\x\\~plughost-7-1-00000002.part");
}

}  // namespace
