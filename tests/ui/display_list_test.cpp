#include "ui/display_list.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/screen_manager.h"

namespace {

using uifix::NodeArena;

using DisplayListTest = UiTest;

// Left, top, right, bottom: the order of the 2D clip area.
using Area = std::array<int32_t, 4>;

// A quad (corners 0 and 2) or an engine-font print (its position twice), with
// the 2D clip area in force when it reached the engine.
struct Drawn {
  Area at;
  Area clip;
  bool operator==(const Drawn&) const = default;
};
void PrintTo(const Drawn& d, std::ostream* os) {
  *os << "at (" << d.at[0] << ", " << d.at[1] << ")-(" << d.at[2] << ", " << d.at[3] << ") clip (" << d.clip[0] << ", "
      << d.clip[1] << ")-(" << d.clip[2] << ", " << d.clip[3] << ")";
}

Area clipArea() {
  Area a{};
  ENG_Get2DClipArea(&a[0], &a[1], &a[2], &a[3]);
  return a;
}

// What the log drew since it was cleared, with the clip each draw saw; `clip` is the area at the start.
std::vector<Drawn> drawnWithClips(Area clip) {
  std::vector<Drawn> out;
  for (const DrawLogEntry& e : DRAW_Log()) {
    if (e.op == DrawOp::Clip) clip = {e.clip[0], e.clip[1], e.clip[2], e.clip[3]};
    if (e.op == DrawOp::Quad) {
      const Area at{static_cast<int32_t>(e.x[0]), static_cast<int32_t>(e.y[0]), static_cast<int32_t>(e.x[2]),
                    static_cast<int32_t>(e.y[2])};
      out.push_back({at, clip});
    }
    if (e.op == DrawOp::FontPrint) out.push_back({{e.px, e.py, e.px, e.py}, clip});
  }
  return out;
}

// Sprite 0 of the fixture file, or a white rectangle.
_smdlhdr* sprite(NodeArena& a, _smdlhdr* parent, int16_t x, int16_t y, int16_t w, int16_t h) {
  return a.add(kSmSprite, parent, x, y, w, h);
}
_smdlhdr* whiteRect(NodeArena& a, _smdlhdr* parent, int16_t x, int16_t y, int16_t w, int16_t h) {
  _smdlhdr* n = a.add(kSmShadedRect, parent, x, y, w, h);
  for (uint32_t& c : smBody<_sm_rect_body>(n)->colour) c = 0x80FFFFFFu;
  return n;
}
// A text node showing string `id` of the fixture file in font 0.
_smdlhdr* text(NodeArena& a, _smdlhdr* parent, int16_t x, int16_t y, int32_t id) {
  _smdlhdr* n = a.add(kSmText, parent, x, y, 100, 20);
  *smBody<_sm_text_body>(n) = {0, 0, -1, -1, -1, -1, 0, id, 0};
  return n;
}
_smdlhdr* clipping(NodeArena& a, uint16_t type, _smdlhdr* parent, int16_t x, int16_t y, int16_t w, int16_t h) {
  _smdlhdr* n = a.add(type, parent, x, y, w, h);
  n->Flags |= kSmClipChildren;
  return n;
}

constexpr Area kDisplay{0, 0, 639, 447};

TEST_F(DisplayListTest, AlphaCombinesWithTheContext) {
  NodeArena a;
  _smdlhdr* n = a.add(kSmGroup, nullptr, 0, 0, 10, 10);
  const struct {
    uint8_t nodeAlpha;
    int drawn;
    uint8_t alpha;
  } cases[] = {{255, 1, 0x80}, {128, 1, 64}, {0, 0, 0}};
  for (const auto& c : cases) {
    n->Alpha = c.nodeAlpha;
    _sm_dldc dc = rootContext();
    EXPECT_EQ(SM_DLCombineWithDC(nullptr, nullptr, n, &dc), c.drawn) << int(c.nodeAlpha);
    if (c.drawn) {
      EXPECT_EQ(dc.Alpha, c.alpha) << int(c.nodeAlpha);
    }
  }
  n->Alpha = 255;
  n->Flags = 0;
  _sm_dldc dc = rootContext();
  EXPECT_EQ(SM_DLCombineWithDC(nullptr, nullptr, n, &dc), 0) << "not visible";
}

TEST_F(DisplayListTest, DimmingHalvesOnceWhereItComesIn) {
  NodeArena a;
  _smdlhdr* group = a.add(kSmGroup, nullptr, 0, 0, 100, 100);
  group->Flags |= kSmDimmed;
  _smdlhdr* child = a.add(kSmGroup, group, 0, 0, 50, 50);
  _smdlhdr* grandchild = a.add(kSmGroup, child, 0, 0, 20, 20);
  child->Flags |= kSmDimmed;  // already dimmed above: no second halving
  _sm_dldc dc = rootContext();
  ASSERT_TRUE(SM_DLCombineWithDC(nullptr, nullptr, group, &dc));
  EXPECT_EQ(dc.Alpha, 64);
  _sm_dldc childDc = dc;
  ASSERT_TRUE(SM_DLCombineWithDC(nullptr, nullptr, child, &childDc));
  EXPECT_EQ(childDc.Alpha, 64);
  ASSERT_TRUE(SM_DLCombineWithDC(nullptr, nullptr, grandchild, &childDc));
  EXPECT_EQ(childDc.Alpha, 64);
}

TEST_F(DisplayListTest, RectanglesAndBounds) {
  NodeArena a;
  _smdlhdr* n = a.add(kSmGroup, nullptr, 10, 20, 100, 50);
  const struct {
    int ox, oy;
    float scale;
    uint16_t bound;
    _dl_bound rect, bounds;
  } cases[] = {
      {5, 5, 1.0f, 0, {15, 114, 25, 74}, {15, 115, 25, 75}},
      {0, 0, 2.0f, 0, {-40, 160, -5, 95}, {10, 110, 20, 70}},
      {0, 0, 2.0f, kSmBoundOwn | kSmBoundScaled, {-40, 160, -5, 95}, {0, 160, 0, 95}},
  };
  for (const auto& c : cases) {
    n->xScale = n->yScale = c.scale;
    n->Flags = kSmVisible | c.bound;
    _sm_dldc dc = rootContext();
    dc.ox = c.ox;
    dc.oy = c.oy;
    _dl_bound rect{}, bounds{};
    ASSERT_EQ(SM_DLCombineWithDC(&rect, &bounds, n, &dc), 1);
    EXPECT_EQ(rect.L, c.rect.L);
    EXPECT_EQ(rect.R, c.rect.R);
    EXPECT_EQ(rect.T, c.rect.T);
    EXPECT_EQ(rect.B, c.rect.B);
    EXPECT_EQ(bounds.L, c.bounds.L);
    EXPECT_EQ(bounds.R, c.bounds.R);
    EXPECT_EQ(bounds.T, c.bounds.T);
    EXPECT_EQ(bounds.B, c.bounds.B);
    EXPECT_EQ(dc.ox, c.rect.L) << "children start at the node's corner";
    EXPECT_EQ(dc.oy, c.rect.T);
  }
}

TEST_F(DisplayListTest, NodesOffTheDisplayDrawNothingBelowThem) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  NodeArena a;
  _smdlhdr* group = a.add(kSmGroup, nullptr, -200, 0, 100, 100);
  _smdlhdr* sprite = a.add(kSmSprite, group, 250, 0, 16, 16);  // would be on screen by itself
  (void)sprite;
  _smdlhdr* rect = a.add(kSmShadedRect, group, 250, 20, 16, 16);
  for (int i = 0; i < 4; ++i) smBody<_sm_rect_body>(rect)->colour[i] = 0x80FFFFFFu;
  DRAW_LogEnable(true);
  const _sm_dldc dc = rootContext();
  SM_DrawDisplayList(group, &dc);
  EXPECT_TRUE(DRAW_Log().empty());
  group->x = 0;
  SM_DrawDisplayList(group, &dc);
  EXPECT_EQ(logged(DrawOp::Quad).size(), 2u);
}

TEST_F(DisplayListTest, SpriteAndRectangleDrawAtTheirPlaceWithTheContextAlpha) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  DRAW_LogEnable(true);
  _sm_dldc dc = rootContext();
  SM_DrawDisplayList(SM_GetScreen(1), &dc);
  SM_DLFlush();
  const auto quads = logged(DrawOp::Quad);
  ASSERT_GE(quads.size(), 2u);
  // The sprite (index 99 in the file: sprite 0) at group (10, 10) + (0, 0), 32 x 32.
  EXPECT_TRUE(quads[0].textured);
  EXPECT_EQ(quads[0].x[0], 10.0f);
  EXPECT_EQ(quads[0].y[0], 10.0f);
  EXPECT_EQ(quads[0].x[2], 42.0f);
  EXPECT_EQ(quads[0].colour[0], 0x80808080u);
  const auto textures = logged(DrawOp::Texture);
  ASSERT_FALSE(textures.empty());
  EXPECT_EQ(textures[0].pixels, (*SM_GetSpriteImage(0, 0))->pixels) << "sprite 0";
  // The rectangle: corner alpha 0x80 scaled by 0x80 / 255.
  const DrawLogEntry* r = nullptr;
  for (const auto& q : quads) {
    if (!q.textured) r = &q;
  }
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x[0], 10.0f);
  EXPECT_EQ(r->y[0], 90.0f);
  EXPECT_EQ(r->colour[0], (0x80u * 0x80u / 255u) << 24 | 0xFF0000u);
}

TEST_F(DisplayListTest, InstanceDrawsTheLookOfItsFlags) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  _smdlhdr* inst = SM_DLFindObjectByID(SM_GetScreen(2), 20);
  DRAW_LogEnable(true);
  const _sm_dldc dc = rootContext();
  SM_DrawDisplayList(SM_GetScreen(2), &dc);
  auto quads = logged(DrawOp::Quad);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x[0], 100.0f) << "the normal look (group 30 at 5, 5) drawn at the instance";
  EXPECT_EQ(quads[0].y[0], 100.0f);
  EXPECT_EQ(quads[0].x[1], 116.0f);

  SM_DLSetHighlighted(inst, 1);
  DRAW_LogClear();
  SM_DrawDisplayList(SM_GetScreen(2), &dc);
  quads = logged(DrawOp::Quad);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x[0], 100.0f) << "the highlighted look (sprite 31)";
}

int32_t noMessages(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return 0; }

void recordRender(_smdlhdr* node, _sm_dldc dc) {
  static_cast<void>(dc);
  node->UserData += 1;
}

TEST_F(DisplayListTest, OtherTypesDrawThroughTheirRenderFunction) {
  NodeArena a;
  _smdlhdr* control = a.add(40, nullptr, 0, 0, 10, 10);
  const _sm_dldc dc = rootContext();
  EXPECT_EQ(SM_RenderSMP(control, &dc), 0);  // the manager is down
  SM_InitSystem(4, nullptr);
  EXPECT_EQ(SM_RenderSMP(control, &dc), 0);
  SM_RegisterSMP(40, noMessages, recordRender, 1);
  DrawDisplayNode(control, &dc);
  EXPECT_EQ(control->UserData, 1);
  SM_RegisterSMP(40, nullptr, nullptr, 0);
  DrawDisplayNode(control, &dc);
  EXPECT_EQ(control->UserData, 1);
  SM_KillSystem();
}

TEST_F(DisplayListTest, BoundsMergeToTheirIntersection) {
  const struct {
    _dl_bound a, b, merged;
    int32_t nonEmpty;
  } cases[] = {
      {{0, 100, 0, 50}, {20, 200, 10, 30}, {20, 100, 10, 30}, 1},
      {{20, 30, 10, 15}, {0, 100, 0, 50}, {20, 30, 10, 15}, 1},      // inside
      {{0, 100, 0, 50}, {100, 200, 50, 60}, {100, 100, 50, 50}, 1},  // one shared pixel
      {{0, 100, 0, 50}, {101, 200, 0, 50}, {101, 100, 0, 50}, 0},    // side by side
      {{0, 100, 0, 50}, {0, 100, 51, 60}, {0, 100, 51, 50}, 0},      // one above the other
  };
  for (const auto& c : cases) {
    _dl_bound a = c.a;
    EXPECT_EQ(SM_DLMergeBounds(&a, &c.b), c.nonEmpty);
    EXPECT_EQ(Area({a.L, a.T, a.R, a.B}), Area({c.merged.L, c.merged.T, c.merged.R, c.merged.B}));
  }
}

// A group and a button clip alike: each child sees the parent's bounds cut by
// its own, a child wholly outside is skipped, the quads themselves are drawn
// whole (the 2D layer does not cut them), and the area comes back after.
TEST_F(DisplayListTest, ClippingParentsNarrowTheClipForEachChild) {
  SM_InitSystem(4, nullptr);  // the button's render function
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  for (const uint16_t type : {uint16_t{kSmGroup}, uint16_t{kSmButton}}) {
    NodeArena a;
    _smdlhdr* root = a.add(kSmGroup, nullptr, 0, 0, 640, 448);
    // Bounds (100, 50)-(300, 150).
    _smdlhdr* parent = clipping(a, type, root, 100, 50, 200, 100);
    sprite(a, parent, 10, 10, 32, 32);       // inside
    sprite(a, parent, 180, 80, 64, 64);      // over the bottom right corner
    sprite(a, parent, 250, 10, 16, 16);      // wholly to the right: skipped
    whiteRect(a, parent, -20, -20, 30, 30);  // over the top left corner
    sprite(a, root, 400, 300, 16, 16);       // beside the parent, not under it
    ENG_Set2DClipArea(kDisplay[0], kDisplay[1], kDisplay[2], kDisplay[3]);
    DRAW_LogEnable(true);
    const _sm_dldc dc = rootContext();
    SM_DrawDisplayList(root, &dc);
    const std::vector<Drawn> expected{
        {{110, 60, 142, 92}, {110, 60, 142, 92}},
        {{280, 130, 344, 194}, {280, 130, 300, 150}},
        {{80, 30, 110, 60}, {100, 50, 110, 60}},
        {{400, 300, 416, 316}, kDisplay},
    };
    EXPECT_EQ(drawnWithClips(kDisplay), expected) << "type " << type;
    EXPECT_EQ(clipArea(), kDisplay) << "type " << type;
  }
  SM_KillSystem();
}

// Nested parents cut by every clipping ancestor; a group without the flag
// passes its parent's area on; an empty cut skips the node and everything below it.
TEST_F(DisplayListTest, NestedClipsNarrowToEveryAncestor) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  NodeArena a;
  const Area start{0, 0, 600, 400};
  _smdlhdr* outer = clipping(a, kSmGroup, nullptr, 100, 50, 200, 100);  // (100, 50)-(300, 150)
  _smdlhdr* inner = clipping(a, kSmGroup, outer, 150, 50, 100, 100);    // (250, 100)-(350, 200)
  sprite(a, inner, 0, 0, 80, 80);
  sprite(a, inner, 60, 0, 20, 20);  // inside the inner group, right of the outer one: skipped
  _smdlhdr* passing = a.add(kSmGroup, outer, 0, 0, 300, 300);  // no clip of its own
  sprite(a, passing, 5, 5, 500, 10);
  _smdlhdr* away = clipping(a, kSmGroup, outer, 250, 0, 50, 50);  // wholly right of the outer group
  sprite(a, away, -200, 0, 50, 50);                               // back inside it by place: still skipped
  ENG_Set2DClipArea(start[0], start[1], start[2], start[3]);
  DRAW_LogEnable(true);
  const _sm_dldc dc = rootContext();
  SM_DrawDisplayList(outer, &dc);
  const std::vector<Drawn> expected{
      {{250, 100, 330, 180}, {250, 100, 300, 150}},
      {{105, 55, 605, 65}, {105, 55, 300, 65}},
  };
  EXPECT_EQ(drawnWithClips(start), expected);
  EXPECT_EQ(clipArea(), start);

  // The start area takes part in the cut as well.
  ENG_Set2DClipArea(0, 0, 200, 400);
  DRAW_LogClear();
  SM_DrawDisplayList(outer, &dc);
  EXPECT_EQ(drawnWithClips({0, 0, 200, 400}), (std::vector<Drawn>{{{105, 55, 605, 65}, {105, 55, 200, 65}}}));
  EXPECT_EQ(clipArea(), Area({0, 0, 200, 400}));
}

// Glyph text is queued under the clip of its place and drawn later, at the
// flush, under that clip again; texts under different clips flush apart.
TEST_F(DisplayListTest, TextIsDrawnUnderTheClipItWasQueuedWith) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  NodeArena a;
  _smdlhdr* root = a.add(kSmGroup, nullptr, 0, 0, 640, 448);
  _smdlhdr* first = clipping(a, kSmGroup, root, 100, 50, 200, 100);  // (100, 50)-(300, 150)
  text(a, first, 10, 60, 2);                                         // "AB", bounds (110, 110)-(210, 130)
  text(a, first, 250, 60, 2);                                        // right of its parent: not queued
  sprite(a, first, 100, 10, 16, 16);                                 // clear of the text: no flush
  _smdlhdr* second = clipping(a, kSmGroup, root, 100, 200, 200, 100);
  ENG_Set2DClipArea(kDisplay[0], kDisplay[1], kDisplay[2], kDisplay[3]);
  DRAW_LogEnable(true);
  const _sm_dldc dc = rootContext();
  SM_DrawDisplayList(root, &dc);
  EXPECT_EQ(SM_DLQueuedTexts(), 1);
  SM_DLFlush();
  const Area firstClip{110, 110, 210, 130};
  std::vector<Drawn> expected{
      {{200, 60, 216, 76}, {200, 60, 216, 76}},
      {{110, 108, 118, 124}, firstClip},  // 'A': the top less the largest Y offset
      {{121, 108, 129, 124}, firstClip},  // 'B'
  };
  EXPECT_EQ(drawnWithClips(kDisplay), expected);
  EXPECT_EQ(clipArea(), kDisplay);

  // A text under another clip sends the queued one out first, each under its own.
  text(a, second, 10, 10, 2);  // bounds (110, 210)-(210, 230)
  DRAW_LogClear();
  SM_DrawDisplayList(root, &dc);
  SM_DLFlush();
  const Area secondClip{110, 210, 210, 230};
  expected.push_back({{110, 208, 118, 224}, secondClip});
  expected.push_back({{121, 208, 129, 224}, secondClip});
  EXPECT_EQ(drawnWithClips(kDisplay), expected);
  EXPECT_EQ(clipArea(), kDisplay);
}

TEST_F(DisplayListTest, EngineFontTextPrintsUnderItsParentsClip) {
  ASSERT_TRUE(open(uifix::write(uifix::engineFontBuilder()), true));
  NodeArena a;
  _smdlhdr* parent = clipping(a, kSmGroup, nullptr, 100, 50, 200, 100);
  text(a, parent, 10, 60, 0);    // "A" in the font with kerning 2, bounds (110, 110)-(210, 130)
  text(a, parent, 150, 90, 0);   // across the bottom right corner
  text(a, parent, 100, 101, 0);  // below the parent's bounds: not printed
  ENG_Set2DClipArea(kDisplay[0], kDisplay[1], kDisplay[2], kDisplay[3]);
  DRAW_LogEnable(true);
  const _sm_dldc dc = rootContext();
  SM_DrawDisplayList(parent, &dc);
  const std::vector<Drawn> expected{
      {{110, 110, 110, 110}, {110, 110, 210, 130}},
      {{250, 140, 250, 140}, {250, 140, 300, 150}},
  };
  EXPECT_EQ(drawnWithClips(kDisplay), expected);
  EXPECT_EQ(clipArea(), kDisplay);
}

TEST_F(DisplayListTest, FindByIdMatchesANodeBeforeItsChildren) {
  NodeArena a;
  _smdlhdr* root = a.add(kSmGroup, nullptr, 0, 0, 1, 1);
  _smdlhdr* first = a.add(kSmGroup, root, 0, 0, 1, 1);
  _smdlhdr* inner = a.add(kSmGroup, first, 0, 0, 1, 1);
  _smdlhdr* second = a.add(kSmGroup, root, 0, 0, 1, 1);
  first->ID = 5;
  inner->ID = 5;
  second->ID = 6;
  EXPECT_EQ(SM_DLFindObjectByID(root, 5), first);
  EXPECT_EQ(SM_DLFindObjectByID(root, 6), second);
  EXPECT_EQ(SM_DLFindObjectByID(root, 7), nullptr);
}

}  // namespace
