#include "ui/display_list.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/screen_manager.h"

namespace {

using uifix::NodeArena;

using DisplayListTest = UiTest;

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
