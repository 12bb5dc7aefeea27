// The pause menu on the screen: a common master of one-colour images (and
// the race's fonts), drawn over a cleared frame, read back from the GS. The
// draw log's window boxes and scissors say where each primitive went; the
// pixels say what it left there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/frame/view.h"
#include "game/model/file_manager.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/race/pause.h"
#include "game/race/pause_menu.h"
#include "game/race/screen_draw.h"
#include "platform/gs/display.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/gs.h"
#include "tests/game/race/screens_fixture.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/master_file_writer.h"

namespace {

struct Rgb {
  int r, g, b;
};

constexpr Rgb kPlate{20, 40, 60}, kHeader{200, 100, 48}, kButton{0, 240, 120};

std::vector<uint8_t> oneColour(Rgb c) {
  std::vector<uint8_t> out;
  std::string error;
  const std::vector<GfxColour> pixels(16 * 16, GfxColour{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                                         static_cast<uint8_t>(c.b), 255});
  EXPECT_TRUE(gfxWriteDirect(16, 16, 32, pixels, GfxFileOptions{}, out, &error)) << error;
  return out;
}

// The common master the race screens read: one-colour images at the pause
// menu's indices (178 plate, 179 header, 180 button), the race's fonts, every
// other sub-file empty.
const std::vector<uint8_t>& fixtureMaster() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<std::vector<uint8_t>> files(kCommonSubFiles);
    files[178] = oneColour(kPlate);
    files[179] = oneColour(kHeader);
    files[180] = oneColour(kButton);
    std::string error;
    for (const char* name : {"uni18.fnt", "uni18yel.fnt", "uni25yel.fnt"}) {
      const FontFace* face = fontFaceNamed(name);
      EXPECT_NE(face, nullptr) << name;
      const uint32_t index = std::string(name) == "uni18.fnt" ? 152 : std::string(name) == "uni18yel.fnt" ? 156 : 157;
      if (face != nullptr) {
        EXPECT_TRUE(fontWriteImage(*face, files[index], &error)) << error;
      }
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(masterWriteContainer(files, commonLabelStart(), out, &error)) << error;
    return out;
  }();
  return bytes;
}

// A window rectangle, inclusive.
struct Box {
  int x0, y0, x1, y1;
  bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  Box grown(int by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// The pixels a quad of the race's 2D view from (x0, y0) to (x1, y1) fills on
// the 640 x 448 screen: centre origin, y down, a unit of y 0.9 pixel high (the
// view's aspect without the aspect flag).
Box pixelsOf(int x0, int y0, int x1, int y1) {
  const auto row = [](int y) { return static_cast<int>(std::floor(0.9f * static_cast<float>(y) + 224.0f)); };
  return {x0 + 320, row(y0), x1 + 320 - 1, row(y1) - 1};
}

class ScreensRegionTest : public ScreensTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startEngineOnce());
    fixtureMaster();
    CFileManager::getFileManager();
    CResourceStorage<CTexture>::instance.data.reserve(32);
    master_ = std::make_unique<WorldImage>(fixtureMaster());
    // The race's full-screen 2D view, as the race object makes it for the pause menu.
    ovDisplayCreateView2D(&view_, 0, 0, 640, 448, 1, 0.001f);
    savedView_ = ovDisplayGetActiveView();
    warmUp();
    ScreensTest::SetUp();
    hud_ = new CHudModel(0);
    hudIds_[0] = model().addObject(hud_);
    pause_ = new CPauseObj(hudIds_, 1);
    pauseId_ = model().addObject(pause_);
    pause_->_playerNum = 0;
  }
  void TearDown() override {
    gsLogEnable(false);
    gsLogClear();
    ovDisplaySetActiveView(savedView_);
    CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 0;
    for (CTexture* t : CResourceStorage<CTexture>::instance.data) delete t;
    CResourceStorage<CTexture>::instance.data.clear();
    ScreensTest::TearDown();
    dropFontsIn(master_->data(), master_->size());
    master_.reset();
  }
  // The texture manager keeps the nodes a frame's uploads needed: a frame
  // like the menu's, before the rig counts the heap.
  void warmUp() {
    std::vector<int32_t> ids;
    for (unsigned sub : {178u, 179u, 180u}) ids.push_back(loadScreenTexture(master_->data(), sub, "warm-up"));
    _font* font = loadScreenFont(master_->data(), 152, "uni18.fnt", "warm-up");
    shown([&] {
      for (int32_t id : ids) drawScreenImage(id, -10, -10, 10, 10, {128, 128, 128, 128});
      printScreenText(font, 0, 0, "Warm Up");
    });
    for (CTexture* t : CResourceStorage<CTexture>::instance.data) delete t;
    CResourceStorage<CTexture>::instance.data.clear();
  }

  // Draws `draw` in a few frames in a row and stops with one of them on the
  // screen (the display runs a frame or two behind); the draw log holds the
  // primitives of the last frame drawn. The picture, RGB, row by row.
  template <typename Draw>
  std::vector<Rgb> shown(Draw draw) {
    for (int i = 0; i < 4; ++i) {
      if (i == 3) {
        gsLogClear();
        gsLogEnable(true);
      }
      ovEngineBeginFrame();
      ovDisplayActivateView(&view_);
      draw();
      ovEngineEndFrame();
      if (i == 3) gsLogEnable(false);
    }
    ovEngineBeginFrame();
    ovEngineEndFrame();
    const uint8_t* screen = readScreen();
    std::vector<Rgb> out(kGsScreenWidth * kGsScreenHeight);
    for (size_t i = 0; i < out.size(); ++i) out[i] = {screen[4 * i], screen[4 * i + 1], screen[4 * i + 2]};
    return out;
  }

  std::unique_ptr<WorldImage> master_;
  _ov_view view_{};
  int hudIds_[2] = {-1, -1};
  CHudModel* hud_ = nullptr;
  CPauseObj* pause_ = nullptr;
  int32_t pauseId_ = -1;
  _ov_view* savedView_ = nullptr;
};

// Blending a source of alpha 64 over `under`, as the GS does: under + (source - under) * 64 / 128.
int halfOver(int source, int under) { return under + (((source - under) * 64) >> 7); }

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_F(ScreensRegionTest, PlateAndHeaderShowTheirColoursTheBarBlendsHalfOverThemAndNothingElseChanges) {
  CPauseMenu menu(pauseId_, &view_, master_->data(), 0, 0);
  ASSERT_GE(menu.pauseMenuData.blackPlateId, 0);
  ASSERT_NE(menu.pauseMenuData.pauseFont, nullptr);
  const std::vector<Rgb> cleared = shown([] {});
  CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 1;

  for (int chosen : {0, 5}) {
    SCOPED_TRACE(chosen);
    pause_->pauseObjData.currentSelected = static_cast<int8_t>(chosen);
    const std::vector<Rgb> picture = shown([&] { menu.render(nullptr); });

    const int32_t barY = T_Y_BAR + T_OFFSET_BAR * chosen;
    const Box plate = pixelsOf(-138, -80, 138, T_PLATE_BOTTOM), header = pixelsOf(-138, -110, 138, 30),
              bar = pixelsOf(-144, barY - T_BAR_H, 144, barY + T_BAR_H);
    // Every primitive of the menu inside the full-screen scissor; the plate,
    // header and bar where they belong, every other one a character.
    std::vector<Box> characters;
    int found[3] = {};
    for (uint32_t i = 0; i < gsLogCount(); ++i) {
      const GsLogEntry& e = gsLogEntries()[i];
      if (e.kind != kGsLogPrimitive) continue;
      const Box box{e.boxX0, e.boxY0, e.boxX1, e.boxY1};
      if (box.x0 <= 0 && box.y0 <= 0 && box.x1 >= 639 && box.y1 >= 447) continue;  // the frame's own clear and copy
      EXPECT_EQ(e.scissorX0, 0);
      EXPECT_EQ(e.scissorY0, 0);
      EXPECT_EQ(e.scissorX1, 639);
      EXPECT_EQ(e.scissorY1, 447);
      bool named = false;
      const Box* known[3] = {&plate, &header, &bar};
      for (int k = 0; k < 3; ++k) {
        const Box& want = *known[k];
        if (std::abs(box.x0 - want.x0) <= 1 && std::abs(box.y0 - want.y0) <= 1 && std::abs(box.x1 - want.x1) <= 1 &&
            std::abs(box.y1 - want.y1) <= 1) {
          ++found[k];
          named = true;
        }
      }
      if (!named) {
        // The lines lie between the header's top and the plate's bottom (the last one's descenders a little below).
        const Box menuArea{plate.x0, header.y0, plate.x1, plate.y1 + 16};
        EXPECT_TRUE(menuArea.contains(box.x0, box.y0) && menuArea.contains(box.x1, box.y1))
            << "a character outside the menu: " << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
        characters.push_back(box.grown(1));
      }
    }
    EXPECT_GE(found[0], 1) << "the plate";
    EXPECT_GE(found[1], 1) << "the header";
    EXPECT_GE(found[2], 1) << "the bar";
    EXPECT_GT(characters.size(), 50u) << "the eight lines";

    int plateOnly = 0, headerOnly = 0, blended = 0, outside = 0, wrong = 0;
    for (int y = 0; y < static_cast<int>(kGsScreenHeight); ++y) {
      for (int x = 0; x < static_cast<int>(kGsScreenWidth); ++x) {
        const Rgb got = picture[static_cast<size_t>(y) * kGsScreenWidth + x];
        const Rgb under = cleared[static_cast<size_t>(y) * kGsScreenWidth + x];
        // Characters are left out; the rest of the screen is the clear, the plate, the header and the bar.
        if (std::any_of(characters.begin(), characters.end(), [&](const Box& c) { return c.contains(x, y); }))
          continue;
        const bool inPlate = plate.contains(x, y), inHeader = header.contains(x, y), inBar = bar.contains(x, y);
        if (!plate.grown(1).contains(x, y) && !header.grown(1).contains(x, y) && !bar.grown(1).contains(x, y)) {
          ++outside;
          if (!near(got, under, 0) && ++wrong <= 5) ADD_FAILURE() << "changed outside the menu at " << x << "," << y;
          continue;
        }
        // So are the pixels along an edge.
        const auto nearEdge = [&](const Box& r) { return r.grown(1).contains(x, y) && !r.grown(-1).contains(x, y); };
        if (nearEdge(plate) || nearEdge(header) || nearEdge(bar)) continue;
        Rgb want = under;
        if (inPlate) want = kPlate;
        if (inHeader) want = kHeader;
        if (inBar) {
          want = {halfOver(kButton.r, want.r), halfOver(kButton.g, want.g), halfOver(kButton.b, want.b)};
          ++blended;
        } else if (inHeader) {
          ++headerOnly;
        } else if (inPlate) {
          ++plateOnly;
        }
        if (!near(got, want, inBar ? 1 : 0) && ++wrong <= 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << got.r << " " << got.g << " " << got.b << ", expected "
                        << want.r << " " << want.g << " " << want.b;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(plateOnly, 1000);
    EXPECT_GT(headerOnly, 1000);
    EXPECT_GT(blended, 1000);
    EXPECT_GT(outside, 200000);
  }
}

}  // namespace
