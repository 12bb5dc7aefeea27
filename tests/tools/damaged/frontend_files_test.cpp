// Damaged copies of the front end's own files as qmbuild writes them: the
// screen file "frontend\FE_game.exp" through the library's validator, its
// reader (with preloading, as the front end opens it) and the front end's
// content rules; a menu sound through the sample validator and the sound
// processor's block decoder. Each copy is refused with a reason or read
// within its bytes, and nothing is left on the engine heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "platform/spu/adpcm.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"
#include "tests/ui/ui_fixture.h"
#include "tools/qmbuild/frontend/content_rules.h"
#include "tools/qmbuild/frontend/frontend_exp.h"
#include "tools/qmbuild/frontend/menu_sounds.h"
#include "tools/qmbuild/sample_file.h"
#include "ui/resource_check.h"

namespace {

using DamagedFrontendFileTest = UiTest;

TEST_F(DamagedFrontendFileTest, TheScreenFileIsRefusedOrOpensWithinItsBytes) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(fedata::frontendExpFile(good, &error)) << error;
  int opened = 0;
  damage::forEachDamagedCopy(good, 4501, 4096, 160, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    lines().clear();
    HeapGuard guard;
    auto* exact = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(c.bytes.size()), "damaged check", 0));
    if (!c.bytes.empty()) std::memcpy(exact, c.bytes.data(), c.bytes.size());
    const bool sound = SM_CheckResource(exact, uint32_t(c.bytes.size()), nullptr);
    x_free(exact);
    // The content rules read only what the validator vouched for.
    std::vector<std::string> faults;
    const bool kept = fedata::checkFrontendExp(c.bytes, faults);
    EXPECT_EQ(kept, faults.empty());
    if (!sound) {
      EXPECT_FALSE(kept) << "a file the library refuses breaks the rules too";
    }
    void* image = x_fn_malloc(static_cast<int>(c.bytes.size()), "damaged image", 0);
    if (!c.bytes.empty()) std::memcpy(image, c.bytes.data(), c.bytes.size());
    SM_PrepSetResourcePreload(-1);
    const bool open = SM_InitResourcePtrSize(image, 0, uint32_t(c.bytes.size()), nullptr) == 1;
    EXPECT_EQ(open, sound) << "the reader and its validator agree";
    if (open) {
      ++opened;
      SM_KillResource();
    } else {
      EXPECT_GE(printedWith("SM_InitResourcePtr"), 1);
    }
    SM_KillResourceModule();
    SM_InitResourceModule();
  });
  EXPECT_GT(opened, 0) << "some damage (in pixels, texts) leaves a readable file";
}

TEST(DamagedFrontendSound, AMenuSoundIsRefusedOrDecodedWithinItsBytes) {
  std::vector<fedata::MenuSoundFile> files;
  ASSERT_TRUE(fedata::menuSoundFiles(files, nullptr));
  const std::vector<uint8_t>& good = files[0].bytes;  // "move_l.snd"
  for (const damage::Copy& c : damage::damagedCopies(good, 4502, 64, 400)) {
    SCOPED_TRACE(c.name);
    auto* exact = static_cast<uint8_t*>(std::malloc(c.bytes.size() + 1));
    if (!c.bytes.empty()) std::memcpy(exact, c.bytes.data(), c.bytes.size());
    std::string error;
    if (validateSampleFile(exact, c.bytes.size(), &error)) {
      std::vector<int16_t> pcm((c.bytes.size() - 64) / 16 * 28);
      EXPECT_LE(spuDecodeSample(exact + 64, c.bytes.size() - 64, pcm.data(), pcm.size()), pcm.size());
    } else {
      EXPECT_FALSE(error.empty());
    }
    std::free(exact);
  }
}

}  // namespace
