// The checks of what tonebarrow and its 64-bit helper write for each other
// in shared memory: the audio section's size, a request against the section
// the helper mapped, an answer against the request tonebarrow made, the
// parameter texts it answers.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "bridge_protocol.h"

namespace {

// Gives a zeroed control with a header that passes. The op stays 0, which is refused as a request,
// so each test must set one before expecting success.
BridgeControl control() {
  BridgeControl c;
  memset(&c, 0, sizeof c);
  c.magic = BRIDGE_MAGIC;
  c.size = BRIDGE_CONTROL_SIZE;
  return c;
}

TEST(BridgeProtocol, AudioSectionSizeIsBoundedAndNeverOverflows) {
  // Frames times channels times four bytes per float: 25600 here. Refused shapes give 0.
  EXPECT_EQ(bridge_audio_bytes(1600, 4), 1600u * 4u * 4u);
  EXPECT_EQ(bridge_audio_bytes(0, 4), 0u);
  EXPECT_EQ(bridge_audio_bytes(-1, 4), 0u);
  EXPECT_EQ(bridge_audio_bytes(1600, -1), 0u);
  EXPECT_EQ(bridge_audio_bytes(1600, 129), 0u);               // more than 64 + 64 channels
  EXPECT_EQ(bridge_audio_bytes(BRIDGE_MAX_FRAMES + 1, 1), 0u);
  // At the frame limit 64 channels reach the byte limit exactly. 65 is still within the channel
  // limit, so the total size alone refuses it.
  EXPECT_EQ(bridge_audio_bytes(BRIDGE_MAX_FRAMES, 64), BRIDGE_MAX_AUDIO_BYTES);  // the largest shape
  EXPECT_EQ(bridge_audio_bytes(BRIDGE_MAX_FRAMES, 65), 0u);   // one channel more than 256 MB
}

// Inputs and outputs share the section, so num_in + num_out is what must fit its channels.
struct ProcessCase {
  int32_t frames, num_in, num_out;
  bool valid;  // against a section of 1024 frames x 4 channels
};

TEST(BridgeProtocol, ProcessRequestMustFitTheMappedSection) {
  // 3 + 2 needs five channels where four are mapped. The counts must also be checked one by one: 2
  // and -5 add up to -3, which a test of the sum alone would let through.
  const ProcessCase cases[] = {
      {1024, 2, 2, true}, {0, 2, 2, true},     {1, 0, 4, true},   {1025, 2, 2, false}, {-1, 2, 2, false},
      {512, 3, 2, false}, {512, -1, 2, false}, {512, 2, -5, false}, {512, 65, 0, false},
  };
  for (const ProcessCase& k : cases) {
    BridgeControl c = control();
    c.op = BRIDGE_OP_PROCESS;
    c.frames = k.frames;
    c.num_in = k.num_in;
    c.num_out = k.num_out;
    EXPECT_EQ(bridge_request_valid(c, 1024, 4), k.valid) << k.frames << " " << k.num_in << " " << k.num_out;
  }
  // Frames and counts are all zero here, so they would fit numerically; the missing section is
  // what refuses the request.
  BridgeControl c = control();
  c.op = BRIDGE_OP_PROCESS;
  EXPECT_FALSE(bridge_request_valid(c, 0, 0)) << "no section mapped: not even an empty block";
}

TEST(BridgeProtocol, OtherRequestsAndTheHeader) {
  BridgeControl c = control();
  c.op = BRIDGE_OP_LOAD;
  // Filling the whole array leaves no terminator anywhere. Setting the last byte to zero then
  // gives the longest path that is accepted.
  memset(c.path, 'a', sizeof c.path);
  EXPECT_FALSE(bridge_request_valid(c, 0, 0)) << "a path without its zero";
  c.path[BRIDGE_PATH_SIZE - 1] = 0;
  EXPECT_TRUE(bridge_request_valid(c, 0, 0));
  // This request is judged by its own audio_frames and audio_channels, so it passes while the
  // mapped shape is still 0 by 0.
  c.op = BRIDGE_OP_MAP_AUDIO;
  c.audio_frames = 1600;
  c.audio_channels = 4;
  EXPECT_TRUE(bridge_request_valid(c, 0, 0));
  c.audio_channels = 0;
  EXPECT_FALSE(bridge_request_valid(c, 0, 0));
  for (int32_t op : {0, static_cast<int32_t>(BRIDGE_OP_COUNT), -3}) {
    c.op = op;
    EXPECT_FALSE(bridge_request_valid(c, 1024, 4)) << op;
  }
  // The control is valid again at this point, so the refusal after the next change can only come
  // from the magic.
  c.op = BRIDGE_OP_DISPATCH;
  EXPECT_TRUE(bridge_request_valid(c, 0, 0));
  c.magic = 0;
  EXPECT_FALSE(bridge_request_valid(c, 0, 0));
  // Starts afresh because the magic was spoiled above; now only the size is wrong.
  c = control();
  c.op = BRIDGE_OP_DISPATCH;
  c.size = 8192;
  EXPECT_FALSE(bridge_request_valid(c, 0, 0));
}

TEST(BridgeProtocol, AnswerMustBeToThisRequestWithAStatusItsOpMayGive) {
  BridgeControl c = control();
  c.answer_seq = 7;
  c.status = BRIDGE_OK;
  EXPECT_TRUE(bridge_answer_valid(c, 7, BRIDGE_OP_PROCESS));
  EXPECT_FALSE(bridge_answer_valid(c, 8, BRIDGE_OP_PROCESS)) << "an older answer";
  // c.op is still 0, so the op that decides which statuses are allowed is the one passed in, not
  // the one in shared memory.
  c.status = BRIDGE_NO_ENTRY;
  EXPECT_TRUE(bridge_answer_valid(c, 7, BRIDGE_OP_LOAD));
  EXPECT_FALSE(bridge_answer_valid(c, 7, BRIDGE_OP_DISPATCH)) << "only a load finds no entry";
  // Status 0 is what zeroed memory holds, so it must not count as an answer.
  for (int32_t status : {0, static_cast<int32_t>(BRIDGE_STATUS_END), -1}) {
    c.status = status;
    EXPECT_FALSE(bridge_answer_valid(c, 7, BRIDGE_OP_LOAD)) << status;
  }
  // A good status is put back so that only the magic can cause the refusal.
  c.status = BRIDGE_OK;
  c.magic = 0x12345678;
  EXPECT_FALSE(bridge_answer_valid(c, 7, BRIDGE_OP_LOAD));
}

}  // namespace

// ---- parameter texts

TEST(BridgeProtocol, ParameterTextsCrossAndNoOtherOpcode) {
  for (int32_t op : {6, 7, 8}) EXPECT_TRUE(bridge_text_opcode(op)) << op;  // label, display, name
  // effOpen, effGetProgramName, effSetSampleRate, effEditGetRect, effEditOpen, effGetEffectName
  for (int32_t op : {0, 5, 9, 10, 13, 14, 45, -1}) EXPECT_FALSE(bridge_text_opcode(op)) << op;
}

struct TextCase {
  const char* what;
  int32_t text_set;
  size_t written;  // bytes of 'x' at the field's start, the rest as fill
  char fill;
  size_t taken;    // the length tonebarrow keeps
};

TEST(BridgeProtocol, AnsweredTextIsCutAtTheFieldsEndAndTakenOnlyWhenSet) {
  const TextCase cases[] = {
      {"a short text", 1, 5, 0, 5},
      {"200 characters", 1, 200, 0, 200},
      {"the whole field, no zero", 1, BRIDGE_TEXT_SIZE, 'x', BRIDGE_TEXT_SIZE - 1},
      {"zero at the last byte", 1, BRIDGE_TEXT_SIZE - 1, 0, BRIDGE_TEXT_SIZE - 1},
      {"not set", 0, 5, 0, 0},
      {"set to nonsense", 7, 5, 0, 0},
  };
  for (const TextCase& k : cases) {
    BridgeControl c = control();
    memset(c.text, k.fill, sizeof c.text);
    memset(c.text, 'x', k.written);
    c.text_set = k.text_set;
    char out[BRIDGE_TEXT_SIZE];
    memset(out, '?', sizeof out);
    bridge_take_text(c, out);
    EXPECT_EQ(strlen(out), k.taken) << k.what;
    EXPECT_EQ(std::string(out), std::string(k.taken, 'x')) << k.what;
  }
}

namespace {

// The chunk crosses through a section tonebarrow sizes: requests name 1
// up to the limit of bytes, and the helper's length is read back clamped,
// so no answer can make tonebarrow map or read more than the limit.
TEST(BridgeProtocol, ChunkRequestsAndTheHelpersLength) {
  struct Case {
    int32_t op;
    uint32_t section_bytes, size;
    bool valid;
  } cases[] = {
      {BRIDGE_OP_GET_CHUNK, 0, 0, true},
      {BRIDGE_OP_MAP_CHUNK, 1, 0, true},
      {BRIDGE_OP_MAP_CHUNK, BRIDGE_MAX_CHUNK_BYTES, 0, true},
      {BRIDGE_OP_MAP_CHUNK, 0, 0, false},
      {BRIDGE_OP_MAP_CHUNK, BRIDGE_MAX_CHUNK_BYTES + 1, 0, false},
      {BRIDGE_OP_COPY_CHUNK, 0, 80, true},
      {BRIDGE_OP_COPY_CHUNK, 0, 0, false},
      {BRIDGE_OP_COPY_CHUNK, 0, BRIDGE_MAX_CHUNK_BYTES + 1, false},
      {BRIDGE_OP_SET_CHUNK, 0, BRIDGE_MAX_CHUNK_BYTES, true},
      {BRIDGE_OP_SET_CHUNK, 0, 0, false},
      {BRIDGE_OP_SET_CHUNK, 0, 0xFFFFFFFFu, false},
  };
  for (const Case& k : cases) {
    BridgeControl c = control();
    c.op = k.op;
    c.chunk_section_bytes = k.section_bytes;
    c.chunk_size = k.size;
    EXPECT_EQ(bridge_request_valid(c, 0, 0), k.valid) << k.op << " " << k.section_bytes << " " << k.size;
  }
  struct Length {
    int64_t answered;
    uint32_t read;
  } lengths[] = {{0, 0}, {-1, 0}, {INT64_MIN, 0}, {1, 1}, {80, 80},
                 {BRIDGE_MAX_CHUNK_BYTES, BRIDGE_MAX_CHUNK_BYTES},
                 {int64_t(BRIDGE_MAX_CHUNK_BYTES) + 1, BRIDGE_MAX_CHUNK_BYTES + 1},
                 {int64_t(1) << 40, BRIDGE_MAX_CHUNK_BYTES + 1}, {INT64_MAX, BRIDGE_MAX_CHUNK_BYTES + 1}};
  for (const Length& l : lengths) {
    BridgeControl c = control();
    c.chunk_length = l.answered;
    EXPECT_EQ(bridge_chunk_length(c), l.read) << l.answered;
  }
}

}  // namespace
