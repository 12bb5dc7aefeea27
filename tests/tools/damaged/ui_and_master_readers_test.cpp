// Damaged copies of screen resource files (the validator, then
// SM_InitResourcePtrSize) and master file containers (CFileManager::loadFile,
// then CTexture and CPhysCollide over the sub-files it hands out). Every copy
// must load or be refused with a console line, within its bytes, leaving no
// engine heap block behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "game/model/file_manager.h"
#include "game/model/phys_collide.h"
#include "game/model/texture.h"
#include "tests/disc_fixture.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"
#include "tests/ui/ui_fixture.h"
#include "tools/qmbuild/collision_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/ui_resource_writer.h"
#include "ui/display_list.h"
#include "ui/resource.h"
#include "ui/resource_check.h"
#include "ui/resource_format.h"

namespace {

using DamagedScreenFileTest = UiTest;

TEST_F(DamagedScreenFileTest, ScreenFilesAreRefusedOrOpenWithinTheirBytes) {
  uint32_t seed = 51;
  for (const auto& good : {uifix::write(uifix::standardBuilder()), uifix::write(uifix::engineFontBuilder())}) {
    for (const damage::Copy& c : damage::damagedCopies(good, seed++, 128, 400)) {
      SCOPED_TRACE(c.name);
      lines().clear();
      HeapGuard guard;
      auto* exact = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(c.bytes.size()), "damaged check", 0));
      if (!c.bytes.empty()) std::memcpy(exact, c.bytes.data(), c.bytes.size());
      const bool sound = SM_CheckResource(exact, uint32_t(c.bytes.size()), nullptr);
      x_free(exact);
      void* image = x_fn_malloc(static_cast<int>(c.bytes.size()), "damaged image", 0);
      if (!c.bytes.empty()) std::memcpy(image, c.bytes.data(), c.bytes.size());
      SM_PrepSetResourcePreload(-1);
      const bool opened = SM_InitResourcePtrSize(image, 0, uint32_t(c.bytes.size()), nullptr) == 1;
      EXPECT_EQ(opened, sound) << "the reader and its validator agree";
      if (opened) {
        SM_KillResourceModule();
        SM_InitResourceModule();
      } else {
        EXPECT_GE(printedWith("SM_InitResourcePtr"), 1);
      }
    }
  }
}

// An empty file reads into the heap's zero-size marker; the reader once took its address and stopped the program.
TEST_F(DamagedScreenFileTest, AnEmptyFileIsRefused) {
  HeapGuard guard;
  EXPECT_EQ(SM_InitResourcePtrSize(x_fn_malloc(0, "empty image", 0), 0, 0, nullptr), 0);
  EXPECT_FALSE(SM_ResourceOpen());
  EXPECT_EQ(printedWith("SM_InitResourcePtr: the file is empty"), 1);
}

// An instance node recorded before its screen's walk failed (here: a wrong
// parent) once had its looks followed by the instance-cycle check although
// they were never checked: a look naming an offset far past the target
// screen's nodes read past the checker's tables.
TEST_F(DamagedScreenFileTest, AnInstanceOnAScreenThatFailedItsWalkIsNotFollowed) {
  UiResourceBuilder b = uifix::standardBuilder();
  const std::vector<uint8_t> good = uifix::write(b);
  // The instance node of screen 2: ID 20, type 8 at bytes 12-15 of its header.
  size_t node = 0;
  for (size_t at = 12; at + 44 + 12 <= good.size(); at += 4) {
    int16_t id;
    uint16_t type;
    std::memcpy(&id, &good[at], 2);
    std::memcpy(&type, &good[at + 2], 2);
    if (id == 20 && type == kSmInstance) node = at - 12;
  }
  ASSERT_NE(node, 0u);
  const uint32_t farLooks[] = {3u << 16 | 0xFFFCu, 3u << 16 | 0x8000u, 1u << 16 | 0xFFF0u};
  for (uint32_t look : farLooks) {
    SCOPED_TRACE(look);
    std::vector<uint8_t> bytes = good;
    uint32_t parent;
    std::memcpy(&parent, &bytes[node], 4);
    parent += 4;  // no longer the screen node: the walk fails after recording the instance
    std::memcpy(&bytes[node], &parent, 4);
    std::memcpy(&bytes[node + 44], &look, 4);
    lines().clear();
    HeapGuard guard;
    EXPECT_FALSE(SM_CheckResource(bytes.data(), uint32_t(bytes.size()), nullptr));
  }
}

// Node scales are read from the file as they stand; their product once went
// straight into float-to-int conversions (undefined past the int range) and
// int sums that overflowed. The product is now held to +-64, not-a-number to 0.
TEST_F(DamagedScreenFileTest, NodeScalesFromTheFileKeepEveryPositionInRange) {
  const float scales[] = {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 1e6f, 2.0f};
  for (float scale : scales) {
    SCOPED_TRACE(scale);
    UiResourceBuilder b = uifix::standardBuilder();
    for (int n : {1, 2}) {  // the group and the sprite under it: the scales multiply
      b.node(1, n).xScale = scale;
      b.node(1, n).yScale = scale;
    }
    ASSERT_TRUE(open(uifix::write(b), true));
    _smdlhdr* screen = SM_GetScreen(1);
    ASSERT_NE(screen, nullptr);
    _smdlhdr* group = SM_DLFindObjectByID(screen, 10);
    _smdlhdr* sprite = SM_DLFindObjectByID(screen, 11);
    ASSERT_NE(sprite, nullptr);
    _sm_dldc dc = rootContext();
    _dl_bound rect{}, bounds{};
    for (_smdlhdr* node : {group, sprite}) {
      SM_DLCombineWithDC(&rect, &bounds, node, &dc);
      EXPECT_TRUE(std::isfinite(dc.XScale) && std::fabs(dc.XScale) <= 64.0f) << dc.XScale;
      EXPECT_TRUE(std::isfinite(dc.YScale) && std::fabs(dc.YScale) <= 64.0f) << dc.YScale;
      for (int32_t v : {rect.L, rect.R, rect.T, rect.B}) EXPECT_LT(std::abs(int64_t{v}), int64_t{1} << 24) << v;
    }
    const _sm_dldc root = rootContext();
    SM_DrawDisplayList(screen, &root);
    SM_DLFlush();
    SM_KillResource();
  }
}

// A language's string count is read from the file; the table of string
// pointers was once sized by it alone, so a huge count exhausted the heap (and
// the first string was stored through a null table) or wrapped the size to a
// few bytes. The table holds at most one string per byte of the block.
TEST_F(DamagedScreenFileTest, AHugeStringCountReadsOnlyTheStringsTheBlockHolds) {
  const std::vector<uint8_t> good = uifix::write(uifix::standardBuilder());
  _sm_file_header header;
  std::memcpy(&header, good.data(), sizeof header);
  ASSERT_GE(header.word[kSmLanguageTableSize], sizeof(_sm_language_row));
  const size_t countAt = header.word[kSmLanguageTable] + offsetof(_sm_language_row, count);
  for (int32_t count : {0x7FFFFFFF, 0x20000000, 0x20000001, 0x10000000}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> bytes = good;
    std::memcpy(&bytes[countAt], &count, 4);
    HeapGuard guard;
    ASSERT_TRUE(open(bytes, true));
    // The standard file's first language: "Hello", "World", "AB".
    ASSERT_NE(SM_GetStringByID(2), nullptr);
    EXPECT_STREQ(SM_GetStringByID(0), "Hello");
    EXPECT_STREQ(SM_GetStringByID(2), "AB");
    EXPECT_EQ(SM_GetStringByID(3), nullptr);
    SM_KillResourceModule();
    SM_InitResourceModule();
  }
}

// A container of an 8-bit texture, a collision block and a 4-bit texture (labels: textures, collision).
std::vector<uint8_t> masterFile() {
  std::vector<uint8_t> eight, four, collision, out;
  std::string error;
  std::vector<GfxColour> palette(256);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), 7, 255};
  std::vector<uint8_t> indices(16 * 8);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i);
  EXPECT_TRUE(gfxWriteIndexed(16, 8, 8, indices, palette, {"EIGHT", 0}, eight, &error)) << error;
  for (uint8_t& i : indices) i &= 15;
  palette.resize(16);
  EXPECT_TRUE(gfxWriteIndexed(16, 8, 4, indices, palette, {"FOUR", 16}, four, &error)) << error;
  EXPECT_TRUE(collisionWriteBlock({collisionBoxMesh(1, 2, 3), collisionPrismMesh(6, 0.5f, 0.2f)}, collision, &error))
      << error;
  EXPECT_TRUE(masterWriteContainer({eight, four, collision}, {0, 2, 3}, out, &error)) << error;
  return out;
}

void silentPrint(const char*) {}

TEST(DamagedMasterFile, ContainersAreRefusedOrReadWithinTheirSubFiles) {
  const std::vector<uint8_t> good = masterFile();
  TempDisc disc;
  CFileManager fm;
  void (*saved)(const char*) = x_DeviceTable()->FnPrint;
  x_DeviceTable()->FnPrint = silentPrint;
  int loaded = 0;
  for (const damage::Copy& c : damage::damagedCopies(good, 61, 64, 500)) {
    SCOPED_TRACE(c.name);
    disc.add("COMMON/D.BIN", c.bytes);
    disc.mount();
    PS2CD_Init();
    HeapGuard guard;
    void* file = fm.loadFile("COMMON\\D.BIN");
    if (file == nullptr) continue;
    ++loaded;
    const int32_t count = fm.getSubFileCount(file);
    for (int32_t i = 0; i < count; ++i) {
      void* sub = fm.loadSubFile(file, unsigned(i));
      const int32_t length = fm.getSubFileLength(file, unsigned(i));
      if (i < 2) {
        CTexture t(static_cast<_FS_BITMAP*>(sub), length);
        t.getPixelColor(0.5f, 0.5f);
        t.getPixelColor(1.0f, 1.0f);
      } else {
        CPhysCollide collide(static_cast<unsigned int*>(sub), length);
      }
    }
    for (unsigned l = 0; l < 3; ++l) {
      // A damaged label may count far past the sub-files; those past the end give null.
      const int32_t n = std::min(fm.getSubfileCountForLabel(file, l), count + 2);
      for (int32_t k = 0; k < n; ++k) {
        void* sub = fm.loadSubFileLabel(file, l, unsigned(k));
        if (sub == nullptr) continue;
        EXPECT_TRUE(sub >= file && sub <= static_cast<uint8_t*>(file) + c.bytes.size());
      }
    }
    x_free(file);
  }
  x_DeviceTable()->FnPrint = saved;
  PS2CD_Init();
  EXPECT_GT(loaded, 0) << "the undamaged pads still load";
}

// An empty master file: its zero-size block once had its address printed, which stopped the program.
TEST(DamagedMasterFile, AnEmptyFileIsRefused) {
  TempDisc disc;
  disc.add("COMMON/EMPTY.BIN", {});
  disc.mount();
  PS2CD_Init();
  std::string text;
  static std::string* sink;
  sink = &text;
  text.reserve(1024);
  void (*saved)(const char*) = x_DeviceTable()->FnPrint;
  x_DeviceTable()->FnPrint = [](const char* line) { *sink += line; };
  {
    HeapGuard guard;
    CFileManager fm;
    EXPECT_EQ(fm.loadFile("COMMON\\EMPTY.BIN"), nullptr);
  }
  x_DeviceTable()->FnPrint = saved;
  PS2CD_Init();
  EXPECT_NE(text.find("COMMON\\EMPTY.BIN is damaged (shorter than a count and one entry)"), std::string::npos) << text;
}

}  // namespace
