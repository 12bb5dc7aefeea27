// List boxes: selection, scrolling, cell layout, the selected look and their memory.
#include <gtest/gtest.h>

#include <set>

#include "rigs/heap_guard.h"
#include "tests/ui/screen_fixture.h"

namespace {

// The spec holds pointers to these sizes, so they live at file scope and outlast the function that
// fills it in.
const int32_t kWidth[] = {80};
const int32_t kHeight[] = {20};

// A table of 10 x 3 cells showing 5 x 2. One row and one column are fixed, which leaves four rows
// and one column that scroll.
SmListBoxSpec tenByThree() {
  SmListBoxSpec s;
  s.totalRows = 10;
  s.totalColumns = 3;
  s.visibleRows = 5;
  s.visibleColumns = 2;
  s.fixedRows = 1;
  s.fixedColumns = 1;
  s.columnWidths = kWidth;
  s.rowHeights = kHeight;
  s.fixedFont = s.normalFont = s.selectedFont = 0;
  s.fixedPage = s.normalPage = 0;
  s.selectedPage = 1;
  return s;
}

// Puts a filled list box under screen 4 by hand. Parent and child are linked in both directions
// with bus addresses, and the link must exist before the focus is switched to control 400.
class ListBoxTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    link({4});
    lb_ = SMLB_Create(400, 10, 10, 160, 100, tenByThree());
    ASSERT_NE(lb_, nullptr);
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 3; ++c) SMLB_SetCellText(lb_, r, c, "AB");
    // Hung under screen 4, with the focus.
    _smdlhdr* screen = Smos->stack[0].node;
    lb_->hdr.pParent = busAddr(screen);
    screen->pChildren = busAddr(lb_);
    SM_SwitchControlFocus(400);
  }
  // Messages go to the screen, not to the list box, and reach it through the focus. The last two
  // parameters, 1 and 10000, mark a navigation step that may move the selection.
  void press(int32_t msg, int times = 1) {
    for (int i = 0; i < times; ++i) SM_SendMessage(4, msg, 0x30000, 1, 10000);
  }
  _sm_listbox* lb_ = nullptr;
};

TEST_F(ListBoxTest, DirectionsMoveTheSelectionAndScrollItIntoView) {
  EXPECT_EQ(SM_GetSelectedControl(), 400);
  EXPECT_EQ(lb_->selectedRow, 1);
  // From row 1 six steps lead to row 7. Four scrolling rows are visible, so the first becomes 7 -
  // 3 = 4.
  press(SM_MSG_DOWN, 6);
  EXPECT_EQ(lb_->selectedRow, 7);
  EXPECT_EQ(lb_->firstRow, 4) << "7 is the last visible row";
  // Row 3 lies above the first visible row, so scrolling up stops as soon as it shows, at the top.
  press(SM_MSG_UP, 4);
  EXPECT_EQ(lb_->selectedRow, 3);
  EXPECT_EQ(lb_->firstRow, 3);
  press(SM_MSG_DOWN, 10);
  EXPECT_EQ(lb_->selectedRow, 9);
  // Clears the log so that it covers just the step at the end of the table, which must not fall
  // through to the default handler.
  smfix::log().clear();
  press(SM_MSG_DOWN);
  EXPECT_EQ(lb_->selectedRow, 9);
  EXPECT_EQ(SM_GetSelectedControl(), 400) << "acknowledged: the focus stays";
  for (const smfix::LogLine& l : smfix::log()) EXPECT_STRNE(l.who, "default");
  // Going up stops at row 1, because row 0 is fixed and cannot be selected.
  press(SM_MSG_UP, 12);
  EXPECT_EQ(lb_->selectedRow, 1);
  press(SM_MSG_LEFT);
  EXPECT_EQ(lb_->selectedColumn, 1);
  // With a single scrolling column visible, the first column has to follow the selection to 2.
  press(SM_MSG_RIGHT, 3);
  EXPECT_EQ(lb_->selectedColumn, 2);
  EXPECT_EQ(lb_->firstColumn, 2);
  // A stick's message without the repeat marker moves nothing.
  SM_SendMessage(4, SM_MSG_LEFT, 0x30000, 0, 0);
  EXPECT_EQ(lb_->selectedColumn, 2);
}

TEST_F(ListBoxTest, CellsTakeTheFixedSizes) {
  // Row and column count from the visible corner, with the fixed ones first: cell (2, 1) is at x =
  // 10 + 80 and y = 10 + 2 * 20.
  const struct {
    int r, c;
    int16_t x, y, w, h;
    int8_t page;
  } cases[] = {
      {2, 1, 10 + 80, 10 + 40, 80, 20, 0},
      {0, 0, 10, 10, 80, 20, 0},
      {1, 1, 90, 30, 80, 20, 1},  // the selected cell (1, 1): its highlighted page is the selected one
  };
  for (const auto& c : cases) {
    SmTextNode t{};
    ASSERT_TRUE(SMLB_BuildText(lb_, &t, c.r, c.c));
    EXPECT_EQ(t.hdr.x, c.x);
    EXPECT_EQ(t.hdr.y, c.y);
    EXPECT_EQ(t.hdr.w, c.w);
    EXPECT_EQ(t.hdr.h, c.h);
    EXPECT_EQ(t.body.page, 0);
    EXPECT_EQ(t.body.highlightPage, c.page);
    EXPECT_EQ(smNodeText(&t.hdr), std::string("AB"));
  }
  // No cell past the table, whatever the scroll position says.
  lb_->firstRow = 9;
  SmTextNode t{};
  EXPECT_FALSE(SMLB_BuildText(lb_, &t, 2, 1));
}

// Palettes drawn by one render of the list box.
_sm_dldc rootDc() {
  _sm_dldc dc{};
  dc.XScale = dc.YScale = 1.0f;
  dc.Alpha = 0x80;
  dc.Rgn = {0, 639, 0, 447};
  return dc;
}

// Collects the distinct palettes, which tell the font pages apart. Rendering is deferred, so the
// display list is flushed before the log is read.
std::set<uint32_t> palettesDrawn(_smdlhdr* lb) {
  DRAW_LogEnable(true);
  SMLB_RenderListbox(lb, rootDc());
  SM_DLFlush();
  std::set<uint32_t> out;
  for (const DrawLogEntry& e : DRAW_Log())
    if (e.op == DrawOp::Texture) out.insert(e.palette);
  DRAW_LogEnable(false);
  return out;
}

TEST_F(ListBoxTest, TheSelectedFontShowsOnlyWithTheFocus) {
  ASSERT_TRUE(lb_->hdr.Flags & kSmHighlighted);
  EXPECT_EQ(palettesDrawn(&lb_->hdr).size(), 2u) << "the selected cell on page 1";
  SM_SendMessage(4, SM_MSG_KILLFOCUS, 0, 0, 0);
  ASSERT_FALSE(lb_->hdr.Flags & kSmHighlighted);
  EXPECT_EQ(palettesDrawn(&lb_->hdr).size(), 1u);
}

TEST_F(ListBoxTest, DestroyFreesTheNodeAndItsCells) {
  const int withListBox = heapUsedBlockCount(x_HeapState());
  SM_SendMessage(400, SM_MSG_DESTROY, 0, 0, 0);
  // The list box takes two heap blocks, the node and its cells.
  EXPECT_EQ(heapUsedBlockCount(x_HeapState()), withListBox - 2);
  // The message went straight to the list box, so the screen and the focus still point at the
  // freed node; both are cleared before anything follows them.
  Smos->stack[0].node->pChildren = 0;
  Smos->stack[0].focus = nullptr;
}

TEST_F(ListBoxTest, LeavingTheScreenDestroysItThroughTheTree) {
  const int withListBox = heapUsedBlockCount(x_HeapState());
  SM_ScreenLink(2);  // screen 4 released: back to its pristine nodes
  EXPECT_EQ(heapUsedBlockCount(x_HeapState()), withListBox - 2);
}

// A list box needs at least one fixed row and column, more visible than fixed ones, and no more
// visible than there are in total. The last case also has more fixed rows than the table has rows.
TEST_F(ListBoxTest, CreateRefusesSizesTheArithmeticCannotServe) {
  struct Case {
    int fixedRows, fixedColumns, visibleRows, visibleColumns, totalRows, totalColumns;
  } const cases[] = {
      {0, 1, 5, 2, 10, 3},  {1, 0, 5, 2, 10, 3}, {1, 1, 1, 2, 10, 3},   {1, 1, 5, 1, 10, 3},
      {1, 1, 11, 2, 10, 3}, {1, 1, 5, 4, 10, 3}, {11, 1, 12, 2, 10, 3},
  };
  for (const Case& c : cases) {
    SmListBoxSpec s = tenByThree();
    s.fixedRows = c.fixedRows;
    s.fixedColumns = c.fixedColumns;
    s.visibleRows = c.visibleRows;
    s.visibleColumns = c.visibleColumns;
    s.totalRows = c.totalRows;
    s.totalColumns = c.totalColumns;
    EXPECT_EQ(SMLB_Create(1, 0, 0, 10, 10, s), nullptr) << c.fixedRows << c.fixedColumns << c.visibleRows;
  }
}

}  // namespace
