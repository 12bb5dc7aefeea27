// Text nodes: glyph-font text queued in the text buffer and drawn grouped by
// character, and engine-font text printed at once.
#include <algorithm>
#include <cstring>

#include "engine/base/heap.h"
#include "engine/text/font.h"
#include "ui/display_list.h"
#include "ui/draw2d.h"
#include "ui/resource.h"

namespace {

// Filling the last slot makes SM_DLDrawTextString flush at once, so there is a free slot whenever
// a new text arrives.
constexpr int kMaxTexts = 16;

// One character, already placed and scaled. Positions stay fractional so that the pen does not
// gather rounding errors; the flush cuts them to whole pixels.
struct QueuedGlyph {
  uint32_t colour;  // 0xAARRGGBB
  float x, y, width, height;
  uint16_t index;  // character code - 32
  uint16_t pad;
};
static_assert(sizeof(QueuedGlyph) == 24, "a queued glyph is 24 bytes");

// One string in the queue. It owns `glyphs`, a heap block sorted by `index` that FlushTextBuffer
// frees; `read` is the flush's cursor into it and `count` the number of glyphs kept.
struct QueuedText {
  _dl_bound box;
  QueuedGlyph* glyphs;
  int32_t read;
  int32_t count;
};

QueuedText BufString[kMaxTexts];
int32_t nStrings = 0;
// Queued texts share one font, colour page and clip (CurBounds). A text that differs in one of
// these forces a flush before it may join.
int32_t BufferedFont = -1, BufferedClut = -1;
int32_t BufferedKern = 0, BufferedMaxHeight = 0, BufferedMaxOffsetY = 0;
// The order here is left, right, top, bottom, unlike the clip functions, which take left, top,
// right, bottom.
_dl_bound CurBounds{0, 639, 0, 447};
int32_t g_right = 639, g_bottom = 447;

// Edges are inclusive: a box ending at 100 overlaps one that starts at 100.
bool overlaps(const _dl_bound& a, const _dl_bound& b) { return a.L <= b.R && b.L <= a.R && a.T <= b.B && b.T <= a.B; }

_dl_bound clipArea() {
  _dl_bound c{};
  ENG_Get2DClipArea(&c.L, &c.T, &c.R, &c.B);
  return c;
}

// A text node's place under its parent's draw context: its rectangle, and the
// clip narrowed to its bounds while it is drawn when the node clips its
// children. `leave` puts the clip back.
struct TextPlace {
  explicit TextPlace(const _sm_dldc& dc) : combined(dc) {}
  // False means there is nothing to draw, and the clip is then still as it was, so the caller may
  // return without `leave`.
  bool enter(const _smdlhdr* node) {
    if (!SM_DLCombineWithDC(&rect, &bounds, node, &combined)) return false;
    saved = clipArea();
    if (!(combined.Flags & kSmClipChildren)) return true;
    _dl_bound area = saved;
    // `area` shrinks to what the old clip and the node share. An empty result gives up before the
    // clip is changed.
    if (!SM_DLMergeBounds(&area, &bounds)) return false;
    ENG_Set2DClipArea(area.L, area.T, area.R, area.B);
    clipped = true;
    return true;
  }
  void leave() const {
    if (clipped) ENG_Set2DClipArea(saved.L, saved.T, saved.R, saved.B);
  }
  _sm_dldc combined;
  _dl_bound rect{}, bounds{}, saved{};
  bool clipped = false;
};

// Records the clip in force now, so it must run after TextPlace::enter has narrowed it and while
// no text is queued.
void takeFontState(int32_t font, int32_t page) {
  CurBounds = clipArea();
  BufferedFont = font;
  BufferedClut = page;
  BufferedKern = SM_GetFontKern(font);
  BufferedMaxHeight = SM_GetFontMaxCharHeight(font);
  BufferedMaxOffsetY = SM_GetFontMaxOffsetY(font);
}

// The font and colour page a text node draws with, by the looks its context carries.
void pickFont(const _sm_text_body* body, uint32_t flags, bool fallBack, int32_t* font, int32_t* page) {
  // Skipped wins over highlighted when both flags are set. With `fallBack`, a negative font or
  // page in the chosen look is replaced by the normal one, each on its own.
  int32_t f = body->font, p = body->page;
  if (flags & kSmSkipped) {
    f = body->skippedFont;
    p = body->skippedPage;
  } else if (flags & kSmHighlighted) {
    f = body->highlightFont;
    p = body->highlightPage;
  }
  if (fallBack) {
    if (f < 0) f = body->font;
    if (p < 0) p = body->page;
  }
  *font = f;
  *page = p;
}

// The node's own text comes first; the string table is asked only without one, and an id of -1
// means no string at all.
const char* nodeString(_smdlhdr* node) {
  if (const char* own = smNodeText(node)) return own;
  const int32_t id = smBody<_sm_text_body>(node)->stringId;
  return id == -1 ? nullptr : SM_GetStringByID(id);
}

}  // namespace

void SM_DLResetText(int32_t right, int32_t bottom) {
  g_right = right;
  g_bottom = bottom;
  CurBounds = {0, right, 0, bottom};
}

int32_t SM_DLQueuedTexts() { return nStrings; }

// Unscaled width: kerning goes between characters, not after the last. Three characters of advance
// 10 with kern 2 give 30 + 2 * 2 = 34.
int32_t SM_DLTextPixelWidth(int32_t font, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  int32_t width = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (const _sm_glyph_metrics* m = SM_GetGlyphMetrics(font, static_cast<unsigned char>(text[i]))) width += m->advance;
  }
  return width + (length - 1) * SM_GetFontKern(font);
}

// One hit is enough, because the flush draws and empties the whole queue.
void SM_DLFlushIfCovered(const _dl_bound* box) {
  for (int i = 0; i < nStrings; ++i) {
    if (overlaps(BufString[i].box, *box)) {
      FlushTextBuffer();
      return;
    }
  }
}

// Merges the sorted texts by character: each round takes the lowest index under the cursors, sets
// its image once and draws it in every text that has it. For "AB" and "BA" the order is both As,
// then both Bs, with two texture changes instead of four.
void FlushTextBuffer() {
  if (nStrings == 0) return;
  // The clip may have changed since the texts were queued, so they are drawn under the one
  // recorded with them and the present one is put back afterwards.
  const _dl_bound saved = clipArea();
  ENG_Set2DClipArea(CurBounds.L, CurBounds.T, CurBounds.R, CurBounds.B);
  // Colour pages share a glyph's pixels: a cached texture would come back with the first page's palette.
  const bool cached = DRAW_TextureCache(false);
  for (;;) {
    // One above the largest 16-bit index, so it remains only when every cursor has reached its
    // end.
    int32_t next = 0x10000;
    for (int i = 0; i < nStrings; ++i) {
      const QueuedText& t = BufString[i];
      if (t.read < t.count) next = std::min<int32_t>(next, t.glyphs[t.read].index);
    }
    if (next == 0x10000) break;
    // Index 0 has no image to fetch; it only moves the pen when the text is laid out.
    VRAM_HANDLE* image = next != 0 ? SM_GetCharImage(next, BufferedFont, BufferedClut) : nullptr;
    if (image != nullptr && *image != nullptr) DRAW_SetTexture(image);
    for (int i = 0; i < nStrings; ++i) {
      QueuedText& t = BufString[i];
      // The cursor moves on even when there is no image to draw; otherwise the same index would be
      // found again and the outer loop would not end.
      for (; t.read < t.count && t.glyphs[t.read].index == next; ++t.read) {
        const QueuedGlyph& g = t.glyphs[t.read];
        if (image == nullptr || *image == nullptr) continue;
        DRAW_Sprite(g.colour, static_cast<int32_t>(g.x), static_cast<int32_t>(g.y), 0.0f, static_cast<int32_t>(g.width),
                    static_cast<int32_t>(g.height));
      }
    }
  }
  DRAW_TextureCache(cached);
  ENG_Set2DClipArea(saved.L, saved.T, saved.R, saved.B);
  for (int i = 0; i < nStrings; ++i) {
    x_free(BufString[i].glyphs);
    BufString[i] = {};
  }
  nStrings = 0;
}

// The flush must come first, since it clips to CurBounds.
void SM_DLFlush() {
  FlushTextBuffer();
  CurBounds = {0, g_right, 0, g_bottom};
}

void SM_DLDrawTextString(_smdlhdr* node, const _sm_dldc* dc) {
  const _sm_text_body* body = smBody<_sm_text_body>(node);
  if (body->font < 0 || body->font >= SM_GetFontCount()) return;
  if (SM_ResourceVersion() == kSmVersionEngineFonts) {
    SM_DLDrawTextStringOvraFont(node, dc);
    return;
  }
  const char* text = nodeString(node);
  if (text == nullptr) return;

  TextPlace place(*dc);
  if (!place.enter(node)) return;
  const _sm_dldc& combined = place.combined;
  const _dl_bound& rect = place.rect;
  int32_t font = 0, page = 0;
  pickFont(body, combined.Flags, true, &font, &page);
  if (font >= SM_GetFontCount()) font = body->font;

  const _dl_bound area = clipArea();
  // The clip is compared after `enter`, so a node that clips its children can part from the queue
  // even with the same font and page.
  if (nStrings > 0 &&
      (std::memcmp(&area, &CurBounds, sizeof area) != 0 || font != BufferedFont || page != BufferedClut)) {
    FlushTextBuffer();
  }
  if (nStrings == 0) takeFontState(font, page);

  const int32_t length = static_cast<int32_t>(std::strlen(text));
  const float xs = combined.XScale, ys = combined.YScale;
  const int32_t width = static_cast<int32_t>(static_cast<float>(SM_DLTextPixelWidth(font, text, length)) * xs);
  int32_t x = rect.L;
  // The low two bits of `format` align across: 1 centres, 2 sets right. The right edge is
  // inclusive: with R = 200 and width 50, x is 151 and the text covers 151 to 200.
  if ((body->format & 3) == 1) x = (rect.L + rect.R) / 2 - width / 2;
  if ((body->format & 3) == 2) x = rect.R - (width - 1);
  const float maxOff = static_cast<float>(BufferedMaxOffsetY) * ys;
  const float maxHeight = static_cast<float>(BufferedMaxHeight) * ys;
  // Taking off the largest offset puts a glyph with that offset exactly on the rectangle's top
  // edge.
  float y = static_cast<float>(rect.T) - maxOff;
  // Bits 2 and 3 align down: 4 is the middle, 8 the bottom. With T = 100, B = 140, height 20 and
  // scale 1, the box runs from 110 to 130 for the middle and from 120 to 140 for the bottom.
  if ((body->format & 0xC) == 4)
    y = static_cast<float>((rect.T + rect.B) / 2) - maxOff - static_cast<float>(BufferedMaxHeight / 2) * ys;
  if ((body->format & 0xC) == 8) y = static_cast<float>(rect.B) - maxHeight - maxOff;

  _dl_bound box{x, x + width, static_cast<int32_t>(y + maxOff), 0};
  box.B = box.T + static_cast<int32_t>(maxHeight);
  if (box.R <= box.L) box.R = box.L + 1;
  if (box.B <= box.T) box.B = box.T + 1;
  // The flush draws by character, not by text, so overlapping texts in one queue would lose their
  // front-to-back order. The earlier ones are drawn first.
  for (int i = 0; i < nStrings; ++i) {
    if (overlaps(BufString[i].box, box)) {
      FlushTextBuffer();
      takeFontState(font, page);
      break;
    }
  }

  auto* glyphs =
      static_cast<QueuedGlyph*>(x_fn_malloc(static_cast<int>(sizeof(QueuedGlyph)) * (length > 0 ? length : 1), "", 0));
  int32_t kept = 0;
  float pen = static_cast<float>(x);
  const uint32_t colour = uint32_t{combined.Alpha} << 24 | 0x808080u;
  for (int32_t i = 0; i < length && glyphs != nullptr; ++i) {
    const int32_t c = static_cast<unsigned char>(text[i]);
    const _sm_glyph_metrics* m = SM_GetGlyphMetrics(font, c);
    if (m == nullptr) continue;  // no glyph, width or advance
    QueuedGlyph g{};
    g.colour = colour;
    g.x = pen;
    g.y = y + static_cast<float>(m->offsetY) * ys;
    g.width = static_cast<float>(m->width) * xs;
    g.height = static_cast<float>(m->height) * ys;
    g.index = static_cast<uint16_t>(c - kSmFirstGlyphCode);
    // Glyphs wholly left or right of the display are dropped, but the pen still moves past them so
    // the rest keep their places.
    if (g.x < static_cast<float>(g_right) && g.x + g.width > 0.0f) glyphs[kept++] = g;
    pen += static_cast<float>(m->advance + BufferedKern) * xs;
  }
  // The clip can go back now: CurBounds already holds the narrowed one for the flush.
  place.leave();
  if (kept == 0) {
    x_free(glyphs);
    return;
  }
  // The flush looks only at the glyph under each cursor, so it needs this order. A stable sort
  // keeps repeats of a character in text order.
  std::stable_sort(glyphs, glyphs + kept, [](const QueuedGlyph& a, const QueuedGlyph& b) { return a.index < b.index; });
  // The queue takes over the glyph block here.
  BufString[nStrings++] = {box, glyphs, 0, kept};
  if (nStrings == kMaxTexts) FlushTextBuffer();
}

// Prints at once instead of queueing, so no flush is involved.
void SM_DLDrawTextStringOvraFont(_smdlhdr* node, const _sm_dldc* dc) {
  _sm_text_body* body = smBody<_sm_text_body>(node);
  const char* text = smNodeText(node);
  if (text == nullptr) {
    if (body->stringId == -1) return;
    text = SM_GetStringByID(body->stringId);
    if (text == nullptr) return;
    body->text = busAddr(text);  // cached for the next frames
  }
  TextPlace place(*dc);
  if (!place.enter(node)) return;
  const _sm_dldc& combined = place.combined;
  const _dl_bound& rect = place.rect;
  int32_t index = 0, page = 0;
  // Without the fallback, a look whose font is negative prints nothing.
  pickFont(body, combined.Flags, false, &index, &page);
  const SmFontRecord* record = index >= 0 ? SM_GetFont(index) : nullptr;
  if (record != nullptr && record->engineFont != nullptr) {
    _font* font = record->engineFont;
    const int32_t kern = record->row.kern;
    if (kern != 0) {
      // The engine font is shared by its users, so spacing, colour and alignment are saved here
      // and restored after the print.
      const int8_t spacing = ovFontGetSpacing(font);
      const uint32_t colour = ovFontGetColor(font);
      const uint8_t align = font->hAlign;
      // Only the top byte, the alpha, is replaced by the node's; the font keeps its own red, green
      // and blue.
      ovFontSetColor(font, (colour & 0x00FFFFFFu) | uint32_t{combined.Alpha} << 24);
      ovFontSetSpacing(font, static_cast<int8_t>(kern));
      // Every print sets its alignment: left text after centred text stays left.
      int32_t x = rect.L;
      uint8_t h = 0;
      if (body->format & 1) {
        h = 1;
        // The centre of an inclusive range: L = 100 and R = 199 give 150.
        x = rect.L + (rect.R - rect.L + 1) / 2;
      } else if (body->format & 2) {
        h = 2;
        x = rect.R + 1;  // right-aligned text ends at the node's right edge
      }
      ovFontSetHorizontalAlignment(font, h);
      DRAW_PrintEngineFont(font, x, rect.T, text);
      ovFontSetHorizontalAlignment(font, align);
      ovFontSetSpacing(font, spacing);
      ovFontSetColor(font, colour);
    } else {
      DRAW_PrintEngineFont(font, rect.L, rect.T, text);
    }
  }
  place.leave();
}
