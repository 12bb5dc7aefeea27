/*
 * Feeds hand-built command words to the two VIF units and checks where they end up: VU data
 * memory, the double-buffer registers, registered program callbacks, a GS register or the report
 * list. The fixture resets both units and hooks the kernel's reports before each test, so counts
 * and addresses start from a known state. Two parameterised suites run tables of cases, one for
 * the UNPACK forms and one for the commands that must be refused. The other tests cover behaviour
 * that spans several commands or several feeds.
 */
#include "platform/vu/vif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/kernel/kernel_report.h"
#include "platform/vu/vu.h"

namespace {

// The report hook captures nothing, so it cannot reach the fixture; the lines live in this
// function's static, which outlasts each test and has to be cleared in SetUp.
std::vector<std::string>& reports() {
  static std::vector<std::string> lines;
  return lines;
}

class VifTest : public testing::Test {
 protected:
  void SetUp() override {
    vifReset(0);
    vifReset(1);
    vuReset(0);
    vuReset(1);
    reports().clear();
    kernelSetReportHook([](const char* line) { reports().emplace_back(line); });
  }
  void TearDown() override { kernelSetReportHook(nullptr); }

  // The four words of VU1 quadword `qw`.
  static std::vector<uint32_t> qword(int unit, uint32_t qw) {
    std::vector<uint32_t> w(4);
    // The words are copied out, so later writes do not alter the result. `qw` is not wrapped here:
    // the caller keeps it within the unit's memory.
    std::memcpy(w.data(), vuDataMemory(unit) + 16 * qw, 16);
    return w;
  }
  // The last argument is the position of the first word within its quadword: 0 here, 3 for a
  // stream that starts in a quadword's last word.
  static bool feed(int unit, std::vector<uint32_t> words) {
    return vifFeed(unit, words.data(), static_cast<uint32_t>(words.size()), 0);
  }
};

// The two low bytes must be equal for an UNPACK to be accepted; 0x01000204, with 2 and 4, is
// refused below.
constexpr uint32_t kStcycl11 = 0x01000101u;
constexpr uint32_t kFill = 0xAAAAAAAAu;  // what the fields an UNPACK leaves alone hold

struct UnpackCase {
  const char* name;
  uint32_t cmd;  // 0x60 | vn << 2 | vl
  uint32_t usn;  // IMM bit 14
  std::vector<uint32_t> data;
  std::vector<uint32_t> expect;  // two quadwords: vectors 0 and 1
};

class UnpackForms : public VifTest, public testing::WithParamInterface<UnpackCase> {};

TEST_P(UnpackForms, WriteWhatTheFormPrescribes) {
  const UnpackCase& c = GetParam();
  for (uint32_t i = 0; i < 8; ++i) std::memcpy(vuDataMemory(1) + 16 * 5 + 4 * i, &kFill, 4);
  // NUM is 2 and the address 5, so V2_16 with USN 1 becomes 0x65024005.
  std::vector<uint32_t> words = {kStcycl11, (c.cmd << 24) | 2u << 16 | c.usn << 14 | 5u};
  words.insert(words.end(), c.data.begin(), c.data.end());
  words.push_back(0);  // a NOP after the data: the data end where the form says
  ASSERT_TRUE(feed(1, words));
  EXPECT_TRUE(vifIdle(1));
  std::vector<uint32_t> got = qword(1, 5);
  const std::vector<uint32_t> second = qword(1, 6);
  got.insert(got.end(), second.begin(), second.end());
  EXPECT_EQ(got, c.expect);
}

const uint32_t F = kFill;
// Components are packed low bits first and vectors follow each other without word alignment: in
// V3_8 the first word, 0x04030201, gives vector 0 its 1, 2, 3 and vector 1 its 4. Only the end is
// padded to a whole word. Signed 0x80 widens to 0xFFFFFF80.
INSTANTIATE_TEST_SUITE_P(
    AllForms, UnpackForms,
    testing::Values(
        UnpackCase{"S32", 0x60, 0, {7, 0xFFFFFFFFu}, {7, 7, 7, 7, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        UnpackCase{
            "S16_signed", 0x61, 0, {0x0001FFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, 1, 1}},
        UnpackCase{"S16_unsigned", 0x61, 1, {0x0001FFFFu}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 1, 1, 1}},
        UnpackCase{
            "S8_signed",
            0x62,
            0,
            {0x0000FE80u},
            {0xFFFFFF80u, 0xFFFFFF80u, 0xFFFFFF80u, 0xFFFFFF80u, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu}},
        UnpackCase{"V2_32", 0x64, 0, {1, 2, 3, 4}, {1, 2, F, F, 3, 4, F, F}},
        UnpackCase{"V2_16", 0x65, 1, {0x00020001u, 0x00040003u}, {1, 2, F, F, 3, 4, F, F}},
        UnpackCase{"V2_8", 0x66, 0, {0x04FF0201u}, {1, 2, F, F, 0xFFFFFFFFu, 4, F, F}},
        UnpackCase{"V3_32", 0x68, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, F, 4, 5, 6, F}},
        UnpackCase{"V3_16", 0x69, 1, {0x00020001u, 0x00040003u, 0x00060005u}, {1, 2, 3, F, 4, 5, 6, F}},
        UnpackCase{"V3_8_padded", 0x6A, 1, {0x04030201u, 0x00000605u}, {1, 2, 3, F, 4, 5, 6, F}},
        UnpackCase{"V4_32", 0x6C, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        UnpackCase{
            "V4_16", 0x6D, 0, {0x00020001u, 0xFFFF0003u, 0x00060005u, 0x00080007u}, {1, 2, 3, 0xFFFFFFFFu, 5, 6, 7, 8}},
        UnpackCase{"V4_8", 0x6E, 1, {0x04030201u, 0x080706FFu}, {1, 2, 3, 4, 0xFF, 6, 7, 8}},
        // 0x801F: red 31, alpha 1; 0x7C00: blue 31.
        UnpackCase{"V4_5", 0x6F, 0, {0x7C00801Fu}, {0xF8, 0, 0, 0x80, 0, 0, 0xF8, 0}}),
    [](const testing::TestParamInfo<UnpackCase>& info) { return std::string(info.param.name); });

// Vector i holds i + 1 at (1020 + i) % 1024, so vector 7 lands at 3 with 8 and vector 255 at 251
// with 256.
TEST_F(VifTest, UnpackCountZeroMeans256AndAddressesWrap) {
  std::vector<uint32_t> words = {kStcycl11, 0x60000000u | 1020u};  // S-32, NUM 0, at 1020
  for (uint32_t i = 0; i < 256; ++i) words.push_back(i + 1);
  ASSERT_TRUE(feed(1, words));
  EXPECT_EQ(qword(1, 1020)[0], 1u);
  EXPECT_EQ(qword(1, 3)[3], 8u) << "vector 7 wraps to address 3";
  EXPECT_EQ(qword(1, (1020 + 255) % 1024)[0], 256u);
}

// Offset mode must leave the row untouched: the difference-mode step then starts again from 10,
// giving 10 + 1 = 11 and 11 + 1 = 12 in the first component. Had the row kept the 11, these would
// be 12 and 13.
TEST_F(VifTest, OffsetModeAddsRowAndDifferenceModeAccumulates) {
  ASSERT_TRUE(feed(1, {kStcycl11, 0x30000000u, 10, 20, 30, 40, 0x05000001u, 0x6C010000u, 1, 2, 3, 4}));
  EXPECT_EQ(qword(1, 0), (std::vector<uint32_t>{11, 22, 33, 44}));
  ASSERT_TRUE(feed(1, {0x05000002u, 0x60020001u, 1, 1}));  // difference: S-32, two vectors at 1
  EXPECT_EQ(qword(1, 1), (std::vector<uint32_t>{11, 21, 31, 41}));
  EXPECT_EQ(qword(1, 2), (std::vector<uint32_t>{12, 22, 32, 42}));
}

// The split falls inside the first vector. A feed that ends early still returns true; only vifIdle
// shows that five data words are outstanding.
TEST_F(VifTest, DataMayArriveInLaterPieces) {
  ASSERT_TRUE(feed(1, {kStcycl11, 0x6C020007u, 1, 2, 3}));
  EXPECT_FALSE(vifIdle(1));
  ASSERT_TRUE(feed(1, {4, 5, 6, 7, 8}));
  EXPECT_TRUE(vifIdle(1));
  EXPECT_EQ(qword(1, 8), (std::vector<uint32_t>{5, 6, 7, 8}));
}

TEST_F(VifTest, UnpackWhoseDataLieInTheMemoryItWritesReadsThemAllFirst) {
  // V4-16 of four vectors at 8 whose data (eight words) sit at quadwords 9 and 10: written from
  // the first vector on, they would be overwritten before being read.
  uint32_t* mem = reinterpret_cast<uint32_t*>(vuDataMemory(1));
  // Sent separately, because the stream in VU memory holds just the UNPACK code and its data.
  ASSERT_TRUE(feed(1, {kStcycl11}));
  mem[4 * 9 - 1] = 0x6D040008u;  // the code in the last word of quadword 8
  for (uint32_t i = 0; i < 8; ++i) mem[4 * 9 + i] = (2 * i + 2) << 16 | (2 * i + 1);
  // Nine words are one code and eight data words, starting at word 35. Writing vector 2 to
  // quadword 10 too early would destroy that quadword's last two words, the data of vector 3.
  ASSERT_TRUE(vifFeed(1, mem + 4 * 9 - 1, 9, 3));
  for (uint32_t v = 0; v < 4; ++v)
    EXPECT_EQ(qword(1, 8 + v), (std::vector<uint32_t>{4 * v + 1, 4 * v + 2, 4 * v + 3, 4 * v + 4})) << "vector " << v;
}

// Bit 15 of the UNPACK code adds TOPS to the address, so 0x8001 means 64 + 1 = 65.
TEST_F(VifTest, TopsRelativeUnpackLandsInTheDoubleBufferHalf) {
  ASSERT_TRUE(feed(1, {kStcycl11, 0x03000040u, 0x020001E0u, 0x6C018001u, 9, 9, 9, 9}));
  EXPECT_EQ(qword(1, 65)[0], 9u) << "TOPS = BASE 64 after OFFSET";
  EXPECT_EQ(vifRegisters(1).tops, 64u);
}

struct CallRecord {
  std::vector<uint32_t> tops;
  std::vector<bool> entries;
};

void recordCall(VuProgramCall& call) {
  auto* r = static_cast<CallRecord*>(call.user);
  r->tops.push_back(call.top);
  r->entries.push_back(call.entry);
}

TEST_F(VifTest, CallsRunAtTopsAndFlipTheDoubleBuffer) {
  CallRecord calls;
  ASSERT_TRUE(vuRegisterProgram(1, 77, recordCall, &calls));
  // BASE 64, OFFSET 480, NOP, MPG of one instruction at 0 carrying program 77.
  ASSERT_TRUE(feed(1, {0x03000040u, 0x020001E0u, 0, 0x4A010000u, kVuProgramMagic, 77, 0, 0}));
  EXPECT_EQ(vuProgramAt(1, 0), 77u);
  ASSERT_TRUE(feed(1, {0x14000000u, 0x17000000u, 0x15000000u}));  // MSCAL, MSCNT, MSCALF
  // Each call gets the current TOPS and then flips it between BASE, 64, and BASE + OFFSET, 64 +
  // 480 = 544.
  EXPECT_EQ(calls.tops, (std::vector<uint32_t>{64, 544, 64}));
  EXPECT_EQ(calls.entries, (std::vector<bool>{true, false, true}));
  // The registration holds a pointer to the local `calls`, so it must end before the test returns.
  vuUnregisterProgram(1, 77);
}

// Calls are counted even when no program answers, but the second one adds no further report.
TEST_F(VifTest, UnregisteredProgramDrawsNothingAndSaysSoOnce) {
  ASSERT_TRUE(feed(1, {0, 0, 0, 0x4A010000u, kVuProgramMagic, 99, 0, 0}));
  ASSERT_TRUE(feed(1, {0x14000000u, 0x14000000u}));
  EXPECT_EQ(vuCallCount(1), 2u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("no program 99"), std::string::npos);
}

TEST_F(VifTest, DirectSendsAlignedGifDataToPath2) {
  gsReset();
  // DIRECT of 2 quadwords at word 1: the data start at the next quadword.
  const uint32_t tagLo = 1u | 1u << 15;                 // NLOOP 1, EOP
  const uint32_t tagHi = 1u << 28;                      // NREG 1, PACKED
  // The code is in word 1, so words 2 and 3 are skipped and the tag starts at word 4. The A+D
  // quadword carries the value in its low half and the register number in its high half.
  ASSERT_TRUE(feed(1, {0, 0x50000002u, 0xDEAD, 0xBEEF,  // two padding words
                       tagLo, tagHi, 0xE, 0,            // A+D
                       0x1234, 0, GS_FBA_1, 0}));
  EXPECT_TRUE(vifIdle(1));
  EXPECT_EQ(gsRegs().reg[GS_FBA_1], 0x1234u);
}

struct RefusedCase {
  const char* name;
  std::vector<uint32_t> words;
  const char* says;
};

class RefusedCommands : public VifTest, public testing::WithParamInterface<RefusedCase> {};

// A refusal drops the rest of the stream and leaves the unit idle, so the next feed works without
// a reset.
TEST_P(RefusedCommands, StopTheStreamWithOneLine) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(feed(1, c.words));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find(c.says), std::string::npos) << reports()[0];
  EXPECT_TRUE(vifIdle(1));
  EXPECT_TRUE(feed(1, {kStcycl11, 0x6C010000u, 1, 2, 3, 4})) << "the next stream starts afresh";
}

// 0x7C is the V4-32 code 0x6C with the mask bit 0x10 set; 0x63 is vn 0 with vl 3, a combination no
// form uses.
INSTANTIATE_TEST_SUITE_P(VifCodes, RefusedCommands,
                         testing::Values(RefusedCase{"ClNotWl", {0x01000204u, 0x6C010000u, 1, 2, 3, 4}, "CL != WL"},
                                         RefusedCase{"Masked", {kStcycl11, 0x7C010000u, 1, 2, 3, 4}, "masked UNPACK"},
                                         RefusedCase{"Unknown", {0x08000000u}, "unknown VIF code"},
                                         RefusedCase{"ReservedForm", {kStcycl11, 0x63010000u, 1}, "reserved UNPACK"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Quadword 255 is the last of VU0's 256; the same address in VU1 must still read zero.
TEST_F(VifTest, Vif0RefusesVif1CommandsAndHasItsOwnMemory) {
  EXPECT_FALSE(feed(0, {0x03000040u}));
  ASSERT_TRUE(feed(0, {kStcycl11, 0x6C010000u | 255u, 1, 2, 3, 4}));
  EXPECT_EQ(qword(0, 255), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(vuDataQwords(0), 256u);
  EXPECT_EQ(qword(1, 255), (std::vector<uint32_t>{0, 0, 0, 0}));
}

}  // namespace
