// List boxes (control type 11): a window of visible rows and columns over a
// table of cell texts, with leading fixed rows and columns that never scroll
// and whose widths and heights size every cell. Up, Down, Left and Right move
// the selection and scroll it into view, and are acknowledged, so a list box
// with the focus keeps the focus where it is. The cell that is selected draws
// in the selected font while the list box has the focus.
//
// A list box is a heap block of its own (SMLB_Create) with its cell table in
// a second block; the application fills the texts and hangs the node in a
// screen's tree. Destroy (sent through the tree when its screen goes) frees
// both.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

struct _sm_lbcell {
  uint32_t text;  // console address of the cell's text, 0 none
  uint32_t unused;
};
static_assert(sizeof(_sm_lbcell) == 8, "a cell is 8 bytes");

struct _sm_listbox {
  _smdlhdr hdr;
  uint32_t up, down, left, right;  // focus links
  int32_t linkScreen;
  uint32_t proc;   // the control's callback (procedure index)
  uint32_t cells;  // console address of rows x columns cells, row-major
  uint8_t visibleRows, visibleColumns;
  uint8_t totalRows, totalColumns;
  uint8_t selectedRow, selectedColumn;
  uint8_t firstRow, firstColumn;  // first shown after the fixed ones
  uint8_t fixedRows, fixedColumns;
  int8_t fixedFont, fixedPage, normalFont, normalPage, selectedFont, selectedPage;
  uint32_t columnWidths;  // console addresses of signed 32-bit sizes, one per fixed column / row
  uint32_t rowHeights;
  uint16_t format;  // the cells' text format
  uint16_t pad;
};
static_assert(sizeof(_sm_listbox) == 100, "a list box node is 100 bytes");

struct SmListBoxSpec {
  int32_t totalRows = 0, totalColumns = 0;
  int32_t visibleRows = 0, visibleColumns = 0;
  int32_t fixedRows = 0, fixedColumns = 0;
  const int32_t* columnWidths = nullptr;  // fixedColumns entries
  const int32_t* rowHeights = nullptr;    // fixedRows entries
  int8_t fixedFont = 0, fixedPage = 0, normalFont = 0, normalPage = 0, selectedFont = 0, selectedPage = 0;
  uint16_t format = 0;
};

// A list box node (ID `id`, visible and linkable) at (x, y) of its parent; null, with one line, for sizes
// the cell arithmetic cannot serve.
_sm_listbox* SMLB_Create(int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, const SmListBoxSpec& spec);
// Sets a cell's text (kept by address: it must outlive the list box); nothing outside the table.
void SMLB_SetCellText(_sm_listbox* lb, int32_t row, int32_t column, const char* text);

int32_t SMLB_ListboxProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
void SMLB_RenderListbox(_smdlhdr* node, _sm_dldc dc);

// A text node: header and text body.
struct SmTextNode {
  _smdlhdr hdr;
  _sm_text_body body;
};
// Builds the text node of visible cell (row, column); false when the cell lies past the table.
bool SMLB_BuildText(_sm_listbox* lb, SmTextNode* text, int32_t row, int32_t column);
void KeepInBounds(_sm_listbox* lb);
