// Each text tonebarrow shows its user decodes from code page 932 to the
// Japanese it is meant to say.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string.h>

#include <string>

#include "ui_texts.h"

namespace {

// Decodes exactly n bytes, so the caller decides whether a final zero is included. Bytes that are
// not valid in code page 932 make iconv fail, and the test with it.
std::string from_cp932(const char* bytes, size_t n) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Room for four UTF-8 bytes for each input byte, so that iconv does not stop for lack of space.
  std::string out(n * 4 + 4, '\0');
  // iconv wants a pointer to non-const input and moves it along as it reads; the bytes themselves
  // are not changed.
  char* in = const_cast<char*>(bytes);
  char* to = &out[0];
  size_t left = n, room = out.size();
  EXPECT_NE(iconv(cd, &in, &left, &to, &room), static_cast<size_t>(-1)) << "not code page 932";
  iconv_close(cd);
  // room now holds the bytes left unused. One two-byte kana starts with 12 bytes of room, takes 3
  // and leaves 9, so the string is cut to 3.
  out.resize(out.size() - room);
  return out;
}

TEST(UiTexts, EachSaysItsJapanese) {
  struct Case {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {text_check_reset, "フィルタの先頭でリセット"},
      {text_check_select, "VSTプラグインの選択"},
      {text_check_editor, "設定ウィンドウ"},
      {text_effect_file_filter, "VSTプラグイン (*.dll)"},
      {text_load_failure_caption, "ロード失敗"},
      {text_load_failure, "エフェクトのロードに失敗しました\n"},
      {text_foreign_machine, "\n対応していない種類の DLL です (machine 0x%04X)"},
      {text_helper_missing, "\n64ビットのエフェクトには次のファイルが必要です: "},
      {text_helper_not_started, "\n補助プロセスを起動できません: "},
      {text_fault_caption, "エフェクトの停止"},
      {text_fault, "エフェクトが停止しました。音声はそのまま通します。\n"},
      {text_fault_timeout, "%lu 秒以内に応答しませんでした"},
      {text_fault_abort, "異常終了しました (abort)"},
      {text_fault_exception, "例外 0x%08lX で異常終了しました"},
      {text_fault_exit, "終了コード %lu で終了しました"},
      {text_fault_nonsense, "不正な応答を返しました"},
      {text_long_name, "\nパスが長すぎます (259 バイトまで)"},
      {text_instrument, "\nインストゥルメントには対応していません (effFlagsIsSynth)"},
      {text_state_caption, "エフェクトの状態"},
      {text_state_too_large, "エフェクトの状態が %u MB を超えるため保存できません。パラメータ (最初の %d 個まで) だけを保存します。\n"},
      {text_state_no_memory, "メモリが足りないため、エフェクトの状態を保存できません。パラメータ (最初の %d 個まで) だけを保存します。\n"},
      {text_state_not_restored, "保存されたエフェクトの状態を復元できませんでした。\n"},
      {text_state_damaged, "\n保存データが壊れています"},
      {text_state_foreign, "\n別のエフェクトのために保存されたデータです"},
  };
  // strlen ends each text at its first zero. Placeholders such as %lu are compared as they stand,
  // not filled in, so changing one in a text means changing it in this table too.
  for (const Case& c : cases) EXPECT_EQ(from_cp932(c.bytes, strlen(c.bytes)), c.utf8);
  // The dialog's filter list ends in an empty string: two zeros.
  EXPECT_EQ(text_effect_file_filter[strlen(text_effect_file_filter) + 1], 0);
}

}  // namespace
