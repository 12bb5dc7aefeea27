/*
 * Moves a selection through a table of texts and turns the visible part of that table into text
 * nodes for drawing. Direction messages reach their handlers through SMLB_ListboxProc; a handler
 * changes the selected row or column and KeepInBounds then scrolls the window after it.
 * SMLB_RenderListbox reads the same selection and scroll fields through SMLB_BuildText, so a move
 * shows at the next drawing. SMLB_Create must come first, since the cell arithmetic relies on the
 * limits it checks.
 */
#include "ui/listbox.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "platform/kernel/bus.h"
#include "ui/display_list.h"
#include "ui/screen_manager.h"

namespace {

_sm_listbox* asListBox(_smdlhdr* node) { return reinterpret_cast<_sm_listbox*>(node); }

const int32_t* sizes(uint32_t ref) { return static_cast<const int32_t*>(busPtr(ref)); }
// Takes only the low half of a stored size, with its sign: 0x00010028 gives 40, and 0x0000FFFF
// gives -1.
int32_t low16(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

// An arrow moves the selection one cell towards `limit` (a fixed row or
// column, or the last one) and stops there; the list box keeps the message.
int32_t moveSelection(_smdlhdr* node, int32_t p2, uint8_t _sm_listbox::*cell, int32_t step, int32_t limit) {
  // A zero p2 leaves the selection alone and the message unacknowledged. Past this test the
  // message is acknowledged even when the selection is already at the limit.
  if (p2 == 0) return 0;
  _sm_listbox* lb = asListBox(node);
  // Testing before the step keeps the byte from wrapping: with 5 rows the limit is 4, so Down at
  // row 4 changes nothing, and Up stops at the first row after the fixed ones.
  if (step < 0 ? lb->*cell > limit : lb->*cell < limit) lb->*cell = static_cast<uint8_t>(lb->*cell + step);
  KeepInBounds(lb);
  SM_AcknowledgeMsg();
  return 0;
}

int32_t OnUp(_smdlhdr* node, int32_t, int32_t, int32_t p2, int32_t) {
  return moveSelection(node, p2, &_sm_listbox::selectedRow, -1, asListBox(node)->fixedRows);
}

int32_t OnDown(_smdlhdr* node, int32_t, int32_t, int32_t p2, int32_t) {
  return moveSelection(node, p2, &_sm_listbox::selectedRow, 1, asListBox(node)->totalRows - 1);
}

int32_t OnLeft(_smdlhdr* node, int32_t, int32_t, int32_t p2, int32_t) {
  return moveSelection(node, p2, &_sm_listbox::selectedColumn, -1, asListBox(node)->fixedColumns);
}

int32_t OnRight(_smdlhdr* node, int32_t, int32_t, int32_t p2, int32_t) {
  return moveSelection(node, p2, &_sm_listbox::selectedColumn, 1, asListBox(node)->totalColumns - 1);
}

int32_t OnDestroy(_smdlhdr* node, int32_t, int32_t, int32_t, int32_t) {
  _sm_listbox* lb = asListBox(node);
  // The cell block is found through the node, so it must go first. The width and height arrays
  // share the node's block and go with it; the texts themselves are not freed.
  if (lb->cells != 0) x_free(busPtr(lb->cells));
  x_free(lb);
  return 0;
}

const _sm_msgmapstruct kListBoxMap[] = {
    {SM_MSG_UP, kSmAnyControl, OnUp},           {SM_MSG_DOWN, kSmAnyControl, OnDown},
    {SM_MSG_LEFT, kSmAnyControl, OnLeft},       {SM_MSG_RIGHT, kSmAnyControl, OnRight},
    {SM_MSG_DESTROY, kSmAnyControl, OnDestroy}, {0, 0, nullptr}};

// One axis of KeepInBounds.
void keepAxis(uint8_t& selected, uint8_t& first, int32_t total, int32_t fixed, int32_t visible) {
  // With 10 rows, 1 fixed and 5 visible, 4 rows scroll. Selecting row 7 while row 1 is first gives
  // 7 - 1 >= 4, so first becomes 7 - 4 + 1 = 4 and the window shows rows 4 to 7. Moving back up to
  // row 3 falls below first, which then becomes 3.
  int32_t s = selected, f = first;
  if (s > total - 1) s = total - 1;
  if (s < fixed) s = fixed;
  if (s - f >= visible - fixed) f = s - (visible - fixed) + 1;
  if (s < f) f = s;
  selected = static_cast<uint8_t>(s);
  first = static_cast<uint8_t>(f);
}

// Offset and size along one axis of visible cell `c`.
void cellSpan(int32_t c, int32_t fixed, const int32_t* fixedSizes, int32_t* offset, int32_t* size) {
  int32_t o = 0;
  for (int32_t i = 0; i < c && i < fixed; ++i) o += low16(fixedSizes[i]);
  // Scrolling cells take the size of the last fixed one, which is why at least one fixed cell is
  // required. With fixed sizes 40 and 20, cell 3 starts at 40 + 20 + (3 - 2) * 20 = 80 and has
  // size 20.
  const int32_t last = low16(fixedSizes[fixed - 1]);
  if (c >= fixed) o += (c - fixed) * last;
  *offset = o;
  *size = c < fixed ? low16(fixedSizes[c]) : last;
}

}  // namespace

_sm_listbox* SMLB_Create(int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, const SmListBoxSpec& spec) {
  // Each axis needs a fixed cell to take sizes from and at least one scrolling cell, and the
  // window may not exceed the table. The limit of 255 exists because counts and positions are
  // stored in single bytes.
  const bool fits = spec.fixedRows >= 1 && spec.fixedColumns >= 1 && spec.visibleRows > spec.fixedRows &&
                    spec.visibleColumns > spec.fixedColumns && spec.visibleRows <= spec.totalRows &&
                    spec.visibleColumns <= spec.totalColumns && spec.totalRows <= 255 && spec.totalColumns <= 255 &&
                    spec.columnWidths != nullptr && spec.rowHeights != nullptr;
  if (!fits) {
    x_printf("SMLB_Create: a list box of %dx%d cells, %dx%d visible, %dx%d fixed cannot be laid out\n", spec.totalRows,
             spec.totalColumns, spec.visibleRows, spec.visibleColumns, spec.fixedRows, spec.fixedColumns);
    return nullptr;
  }
  const uint32_t sizeBytes = uint32_t(spec.fixedColumns + spec.fixedRows) * sizeof(int32_t);
  auto* lb = static_cast<_sm_listbox*>(x_fn_malloc(int(sizeof(_sm_listbox) + sizeBytes), "list box", 0));
  const uint32_t cellBytes = uint32_t(spec.totalRows * spec.totalColumns) * sizeof(_sm_lbcell);
  void* cells = x_fn_malloc(int(cellBytes), "list box cells", 0);
  if (lb == nullptr || cells == nullptr) {
    x_printf("SMLB_Create: no memory for a list box\n");
    x_free(lb);
    x_free(cells);
    return nullptr;
  }
  std::memset(static_cast<void*>(lb), 0, sizeof(_sm_listbox) + sizeBytes);
  std::memset(cells, 0, cellBytes);
  // The sizes are copied behind the node, widths first and heights after them, so the caller's
  // arrays in spec are not needed once this returns.
  auto* widths = reinterpret_cast<int32_t*>(lb + 1);
  int32_t* heights = widths + spec.fixedColumns;
  std::memcpy(widths, spec.columnWidths, sizeof(int32_t) * size_t(spec.fixedColumns));
  std::memcpy(heights, spec.rowHeights, sizeof(int32_t) * size_t(spec.fixedRows));

  lb->hdr.ID = id;
  lb->hdr.Type = kSmListBox;
  lb->hdr.Alpha = 255;
  lb->hdr.Flags = kSmVisible | kSmLinkable;
  lb->hdr.x = x;
  lb->hdr.y = y;
  lb->hdr.w = w;
  lb->hdr.h = h;
  lb->hdr.xScale = lb->hdr.yScale = 1.0f;
  lb->cells = busAddr(cells);
  lb->visibleRows = uint8_t(spec.visibleRows);
  lb->visibleColumns = uint8_t(spec.visibleColumns);
  lb->totalRows = uint8_t(spec.totalRows);
  lb->totalColumns = uint8_t(spec.totalColumns);
  lb->selectedRow = lb->firstRow = lb->fixedRows = uint8_t(spec.fixedRows);
  lb->selectedColumn = lb->firstColumn = lb->fixedColumns = uint8_t(spec.fixedColumns);
  lb->fixedFont = spec.fixedFont;
  lb->fixedPage = spec.fixedPage;
  lb->normalFont = spec.normalFont;
  lb->normalPage = spec.normalPage;
  lb->selectedFont = spec.selectedFont;
  lb->selectedPage = spec.selectedPage;
  lb->columnWidths = busAddr(widths);
  lb->rowHeights = busAddr(heights);
  lb->format = spec.format;
  return lb;
}

void SMLB_SetCellText(_sm_listbox* lb, int32_t row, int32_t column, const char* text) {
  if (lb == nullptr || row < 0 || column < 0 || row >= lb->totalRows || column >= lb->totalColumns) return;
  static_cast<_sm_lbcell*>(busPtr(lb->cells))[row * lb->totalColumns + column].text = busAddr(text);
}

int32_t SMLB_ListboxProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kListBoxMap, node, msg, p1, p2, p3);
}

void KeepInBounds(_sm_listbox* lb) {
  keepAxis(lb->selectedColumn, lb->firstColumn, lb->totalColumns, lb->fixedColumns, lb->visibleColumns);
  keepAxis(lb->selectedRow, lb->firstRow, lb->totalRows, lb->fixedRows, lb->visibleRows);
}

bool SMLB_BuildText(_sm_listbox* lb, SmTextNode* text, int32_t r, int32_t c) {
  std::memset(static_cast<void*>(text), 0, sizeof *text);
  text->hdr.ID = -1;
  text->hdr.Type = kSmText;
  text->hdr.Alpha = lb->hdr.Alpha;
  text->hdr.Flags = lb->hdr.Flags;
  text->hdr.x = lb->hdr.x;
  text->hdr.y = lb->hdr.y;
  text->hdr.w = lb->hdr.w;
  text->hdr.h = lb->hdr.h;
  text->hdr.xOffset = lb->hdr.xOffset;
  text->hdr.yOffset = lb->hdr.yOffset;
  text->hdr.xScale = lb->hdr.xScale;
  text->hdr.yScale = lb->hdr.yScale;
  // r and c are window positions. A fixed one is its own table index, while a later one is shifted
  // by the scroll position: with 1 fixed column and firstColumn 4, window column 2 is table column
  // 5. Being fixed in either direction is enough to get the fixed font.
  int8_t font = lb->normalFont, page = lb->normalPage;
  int32_t column = c, row = r;
  if (c < lb->fixedColumns) {
    font = lb->fixedFont;
    page = lb->fixedPage;
  } else {
    column = lb->firstColumn + (c - lb->fixedColumns);
  }
  if (r < lb->fixedRows) {
    font = lb->fixedFont;
    page = lb->fixedPage;
  } else {
    row = lb->firstRow + (r - lb->fixedRows);
  }
  if (row >= lb->totalRows || column >= lb->totalColumns) return false;
  int32_t x = 0, y = 0, w = 0, h = 0;
  cellSpan(c, lb->fixedColumns, sizes(lb->columnWidths), &x, &w);
  cellSpan(r, lb->fixedRows, sizes(lb->rowHeights), &y, &h);
  text->hdr.x = static_cast<int16_t>(text->hdr.x + x);
  text->hdr.y = static_cast<int16_t>(text->hdr.y + y);
  text->hdr.w = static_cast<int16_t>(w);
  text->hdr.h = static_cast<int16_t>(h);
  text->body.font = font;
  text->body.page = page;
  const bool selected = row == lb->selectedRow && column == lb->selectedColumn;
  text->body.highlightFont = selected ? lb->selectedFont : font;
  text->body.highlightPage = selected ? lb->selectedPage : page;
  text->body.skippedFont = text->body.skippedPage = -1;
  text->body.format = lb->format;
  text->body.stringId = -1;
  // An empty cell gives 0 here and the result is still true; SMLB_RenderListbox is what skips it.
  text->body.text = static_cast<_sm_lbcell*>(busPtr(lb->cells))[row * lb->totalColumns + column].text;
  return true;
}

void SMLB_RenderListbox(_smdlhdr* node, _sm_dldc dc) {
  _sm_listbox* lb = asListBox(node);
  for (int32_t r = 0; r < lb->visibleRows; ++r) {
    for (int32_t c = 0; c < lb->visibleColumns; ++c) {
      SmTextNode text;
      // No cell past the table is drawn, whatever the scroll position says.
      if (!SMLB_BuildText(lb, &text, r, c) || text.body.text == 0) continue;
      SM_DLDrawTextString(&text.hdr, &dc);
    }
  }
}
