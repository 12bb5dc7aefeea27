/*
 * Keeps the font pool and turns strings into textured quads. Both creation functions end with a
 * pool entry that points at a checked image and carries its own colour, spacing, alignment and
 * bitmap description, so fonts sharing an image can still look different. A print formats into one
 * shared buffer, sets the shared cursor and lets drawString walk the text, moving the cursor as it
 * goes. Images are counted by user: replacing or destroying a font lowers the count, and the last
 * user frees what the engine owns.
 */
#include "engine/text/font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/text/print_log.h"
#include "platform/kernel/bus.h"

// The pool array and the two lists threaded through it. An entry is on one list at a time: the
// used list is linked both ways with the newest font first, the free list by next alone.
_font* fonts = nullptr;
_font* usedfonts = nullptr;
_font* freefonts = nullptr;
// The pen position shared by all fonts. ovFontPrintfXY sets it; drawing shifts cursorX for
// alignment and moves it past each character, while cursorY stays put.
int32_t cursorX = 0, cursorY = 0;

namespace {

// Shared by every print, so its text lasts only until the next ovFontPrintfXY.
char printfBuffer[256];
constexpr uint32_t kMaxBitmapSide = 1024;
constexpr float kFileViewDepth = 0.3f;
constexpr float kPointerViewDepth = 1.0e-9f;

bool inUse(const _font* font) {
  for (const _font* f = usedfonts; f != nullptr; f = f->next)
    if (f == font) return true;
  return false;
}

// Returns an entry to the head of the free list (its image already dealt with).
void release(_font* f) {
  if (f->prev != nullptr) f->prev->next = f->next;
  if (f->next != nullptr) f->next->prev = f->prev;
  if (usedfonts == f) usedfonts = f->next;
  f->data = nullptr;
  f->prev = nullptr;
  // The used list's links were mended from f->next above, so only now may it be reused for the
  // free list.
  f->next = freefonts;
  freefonts = f;
}

// One user fewer; the blocks the engine owns go with the last one.
void dropImage(_font_data* image) {
  // An entry has no image between takeEntry and a successful load, hence the null case.
  if (image == nullptr) return;
  image->useCount = static_cast<int16_t>(image->useCount - 1);
  if (image->useCount > 0) return;
  // The bitmap's address is stored in the header block, so the bitmap has to go first. An image
  // from a file has status 3 and frees two blocks; one handed over by pointer has status 1, its
  // bitmap lying inside the same block; status 0 frees nothing.
  if (image->memStatus & 2) x_free(busPtr(image->bitmapData));
  if (image->memStatus & 1) x_free(image);
}

// Takes a pool entry for `filename`, sharing the image of a font of that name in use.
_font* takeEntry(const char* filename) {
  if (fonts == nullptr) {
    fonts = static_cast<_font*>(x_fn_malloc(static_cast<int>(sizeof(_font) * kNumFonts), "fonts", 0));
    if (fonts == nullptr) return nullptr;
    std::memset(static_cast<void*>(fonts), 0, sizeof(_font) * kNumFonts);
    for (int i = 0; i < kNumFonts; ++i) fonts[i].next = i + 1 < kNumFonts ? &fonts[i + 1] : nullptr;
    freefonts = fonts;
    usedfonts = nullptr;
  }
  _font* f = freefonts;
  if (f == nullptr) {
    x_printf("ovFont: all %d fonts are in use; \"%s\" is refused\n", kNumFonts, filename);
    return nullptr;
  }
  freefonts = f->next;
  f->prev = nullptr;
  f->next = usedfonts;
  if (usedfonts != nullptr) usedfonts->prev = f;
  usedfonts = f;
  // Names are cut to 255 characters, and the comparison below uses the cut name. The remaining
  // settings still hold the previous font's values until the creation functions write them.
  std::snprintf(f->filename, sizeof f->filename, "%s", filename);
  f->data = nullptr;
  for (_font* o = usedfonts; o != nullptr; o = o->next) {
    // The new entry is already on the used list, so it has to skip itself. If no other font
    // matches, data stays null, which tells the caller to supply an image.
    if (o == f || o->data == nullptr || std::strcmp(o->filename, f->filename) != 0) continue;
    f->data = o->data;
    f->data->useCount = static_cast<int16_t>(f->data->useCount + 1);
    break;
  }
  return f;
}

void applyDefaults(_font* f) {
  // Reads the metrics through f->data, so the image must be attached first. The ascent as
  // vAlignAdjust matches vAlign 0, where y is the top of the text.
  f->rgba = 0x80808080u;
  f->spacing = f->data->spacing;
  f->leading = f->data->leading;
  f->monoSpacing = 0;
  f->vAlign = 0;
  f->hAlign = 0;
  f->vAlignAdjust = f->data->ascent;
}

void setUpView(_font* f, int32_t setViewport, float depth) {
  if (setViewport) {
    ovDisplayCreateView2D(&f->viewPort, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                          static_cast<uint16_t>(ovDisplayGetYRes()), kOvViewAspect, depth);
  }
  f->bSetViewport = setViewport;
}

void setUpBitmap(_font* f) {
  // Copies the image's size and addresses into the form the texture manager takes, so it must run
  // again whenever the font's image changes. Bitmap type 1 gives 8 bits per pixel and a palette.
  const _font_data* d = f->data;
  _FS_BITMAP& b = f->fsBitmap;
  std::memset(&b, 0, sizeof b);
  b.width = d->bitmapWidth;
  b.height = d->bitmapHeight;
  b.numColors = 256;
  b.bitsPerPixel = static_cast<uint16_t>(d->bitmapType * 8);
  b.palettized = d->bitmapType <= 1 ? 1 : 0;
  std::memcpy(b.id, kFsBitmapId, sizeof kFsBitmapId);
  b.pixdata = d->bitmapData;
  b.coldata = b.palettized ? d->colData : 0;
}

// Why an image header cannot be drawn, or null when it can.
const char* headerFault(const _font_data* d) {
  if (d->bitmapType != 1) return "its bitmap type is not 1 (8-bit indexed)";
  // The side limit also bounds the size sums made later: at most 1024 * 1024 + 1024 = 1049600
  // bytes, which fits the int passed to the allocator and the reader.
  if (d->bitmapWidth == 0 || d->bitmapHeight == 0 || d->bitmapWidth > kMaxBitmapSide ||
      d->bitmapHeight > kMaxBitmapSide)
    return "its bitmap size is zero or over 1024";
  if (d->clutSize != kFontClutBytes) return "its palette is not 1024 bytes";
  return nullptr;
}

// The character a byte stands for, or null: only codes below 128 can be defined.
const _char_data* charFor(const _font_data* d, unsigned char c) {
  // The range test must come first, as it guards the index into the 128 cells.
  if (c >= kFontChars || !d->charData[c].defined) return nullptr;
  return &d->charData[c];
}

void drawString(_font* font, const char* text) {
  _font_data* d = font->data;
  ov_texture_handle* handle = ovTextureLoadTextureMem(&font->fsBitmap);
  d->texHandle = handle != nullptr ? busAddr(handle) : 0;
  // Leaves before any render state is changed, so there is nothing to undo.
  if (handle == nullptr) return;
  ovDisplaySetActiveTexture(handle);
  ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);
  if (font->bSetViewport) ovDisplayActivateView(&font->viewPort);

  _ov_quad quad{};
  _ov_vertex* v[4] = {&quad.v1, &quad.v2, &quad.v3, &quad.v4};
  for (_ov_vertex* p : v) {
    // Red sits in the low byte: 0x40FF8000 gives r 0x00, g 0x80, b 0xFF, a 0x40.
    p->r = font->rgba & 0xFF;
    p->g = (font->rgba >> 8) & 0xFF;
    p->b = (font->rgba >> 16) & 0xFF;
    p->a = font->rgba >> 24;
    p->z = 512.0f;
    p->w = 1.0f;
    p->q = 1.0f;
  }
  // Moves the start left by half the width or all of it; a width of 101 centred moves it 50. Any
  // other hAlign value leaves the text starting at x.
  if (font->hAlign == 1) cursorX -= ovFontGetStrWidth(font, text) >> 1;
  if (font->hAlign == 2) cursorX -= ovFontGetStrWidth(font, text);

  const float bw = d->bitmapWidth, bh = d->bitmapHeight;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == ' ') {
      cursorX += (font->monoSpacing ? font->monoSpacing : d->wordSpacing) + font->spacing;
      continue;
    }
    const _char_data* c = charFor(d, *p);
    if (c == nullptr) continue;
    // The same w and h size the quad and its texture span, so a texel covers one pixel. A cell
    // from x 10 to 18 in a 256-wide bitmap gives w 8.5, s0 10.5/256 and s1 19/256.
    const float w = static_cast<float>(c->bounds.botRight.x - c->bounds.topLeft.x) + 0.5f;
    const float h = static_cast<float>(c->bounds.botRight.y - c->bounds.topLeft.y) + 0.5f;
    float left = static_cast<float>(cursorX);
    // Centres the character in its fixed cell: with a cell of 12 and w 8.5 it moves 1.75 to the
    // right.
    if (font->monoSpacing) left += (static_cast<float>(font->monoSpacing) - w) / 2.0f;
    // cursorY plus vAlignAdjust is the baseline, and the cell starts c->baseline rows above it.
    // With y 100, adjustment 14 and baseline 12, top is 102.
    const float top = static_cast<float>(cursorY + font->vAlignAdjust - c->baseline);
    const float s0 = (static_cast<float>(c->bounds.topLeft.x) + 0.5f) / bw, s1 = s0 + w / bw;
    const float t0 = (static_cast<float>(c->bounds.topLeft.y) + 0.5f) / bh, t1 = t0 + h / bh;
    // Corners run top left, top right, bottom right, bottom left, and the texture coordinates
    // below follow the same order.
    const float xs[4] = {left, left + w, left + w, left};
    const float ys[4] = {top, top, top + h, top + h};
    const float ss[4] = {s0, s1, s1, s0};
    const float ts[4] = {t0, t0, t1, t1};
    for (int i = 0; i < 4; ++i) {
      v[i]->x = xs[i];
      v[i]->y = ys[i];
      v[i]->z = 512.0f;
      v[i]->s = ss[i];
      v[i]->t = ts[i];
    }
    ovPrimDrawQuad(&quad);
    cursorX += (font->monoSpacing ? font->monoSpacing : c->width) + font->spacing;
  }
  // Both are switched off outright, not put back as they were, and a view activated above stays
  // active.
  ovRenderContextDisable(kOvRenderAlpha | kOvRenderTexture);
}

}  // namespace

_font* ovFontCreateFromFile(const char* filename, int32_t setViewport) {
  if (filename == nullptr) return nullptr;
  _font* f = takeEntry(filename);
  if (f == nullptr) return nullptr;
  // A font in use under the same name has already lent its image, and then the file is not opened
  // at all.
  if (f->data == nullptr) {
    void* file = x_fopen(filename, "rb");
    if (file == nullptr) {
      x_printf("ovFontCreateFromFile: cannot open \"%s\"\n", filename);
      release(f);
      return nullptr;
    }
    auto* d = static_cast<_font_data*>(x_fn_malloc(kFontHeaderBytes, "font", 0));
    // Each branch below either sets a fault or goes one step deeper, so a null fault after the
    // file is closed means the image is complete.
    const char* fault = nullptr;
    uint8_t* bitmap = nullptr;
    if (d == nullptr) {
      fault = "no memory for the header";
    } else if (x_fread(d, 1, kFontHeaderBytes, file) != static_cast<int>(kFontHeaderBytes)) {
      fault = "the header is short";
    } else if ((fault = headerFault(d)) == nullptr) {
      // The palette is read straight after the pixels into the same block: a 256 by 128 bitmap
      // takes 32768 + 1024 = 33792 bytes.
      const uint32_t pixels = uint32_t{d->bitmapWidth} * d->bitmapHeight;
      const uint32_t bytes = pixels + d->clutSize;
      bitmap = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes), "font bitmap", 0));
      if (bitmap == nullptr) {
        fault = "no memory for the bitmap";
      } else if (x_fread(bitmap, 1, static_cast<int>(bytes), file) != static_cast<int>(bytes)) {
        fault = "the bitmap or palette is short";
      } else {
        // These runtime fields replace whatever the file held in their place. Status 3 records
        // that header and bitmap are two separate engine blocks.
        d->bitmapData = busAddr(bitmap);
        d->colData = busAddr(bitmap + pixels);
        d->texHandle = 0;
        d->useCount = 1;
        d->memStatus = 3;
      }
    }
    x_fclose(file);
    if (fault != nullptr) {
      x_printf("ovFontCreateFromFile: \"%s\" is refused: %s\n", filename, fault);
      x_free(bitmap);
      x_free(d);
      release(f);
      return nullptr;
    }
    f->data = d;
  }
  setUpView(f, setViewport, kFileViewDepth);
  applyDefaults(f);
  setUpBitmap(f);
  return f;
}

_font* ovFontCreateFromPointer(const char* filename, void* image, int32_t engineOwnsImage, int32_t setViewport) {
  if (filename == nullptr || image == nullptr) return nullptr;
  auto* d = static_cast<_font_data*>(image);
  if (!busReachable(d)) {
    x_printf("ovFontCreateFromPointer: \"%s\" is outside the console's address space; refused\n", filename);
    return nullptr;
  }
  if (const char* fault = headerFault(d)) {
    x_printf("ovFontCreateFromPointer: \"%s\" is refused: %s\n", filename, fault);
    return nullptr;
  }
  // Address of the image's last byte, worked out only after the header has passed its checks. A
  // 256 by 128 bitmap puts it at offset 1664 + 32768 + 1024 - 1 = 35455.
  const uint8_t* last =
      static_cast<uint8_t*>(image) + kFontHeaderBytes + uint32_t{d->bitmapWidth} * d->bitmapHeight + d->clutSize - 1;
  if (!busReachable(last)) {
    x_printf("ovFontCreateFromPointer: \"%s\" ends outside the console's address space; refused\n", filename);
    return nullptr;
  }
  _font* returned = nullptr;
  bool named = false;
  for (_font* f = usedfonts; f != nullptr; f = f->next) named |= std::strncmp(f->filename, filename, 255) == 0;
  if (named) {
    // Counting starts again from 0 because the loop adds one for each font it points at this
    // image, including fonts that already used it.
    d->useCount = 0;
    for (_font* f = usedfonts; f != nullptr; f = f->next) {
      if (std::strncmp(f->filename, filename, 255) != 0) continue;
      // The first match is the newest font of that name; it is returned and no new pool entry is
      // taken.
      if (returned == nullptr) returned = f;
      if (f->data == nullptr) continue;
      // Each font gives up its own use of the old image, so with two users the second pass frees
      // it. A font already on this image must not drop it, or it could be freed while being
      // installed.
      if (f->data != d) dropImage(f->data);
      f->data = d;
      d->useCount = static_cast<int16_t>(d->useCount + 1);
      f->spacing = d->spacing;
      f->leading = d->leading;
      if (f->monoSpacing) f->monoSpacing = d->maxWidth;
    }
  } else {
    returned = takeEntry(filename);
    if (returned == nullptr) return nullptr;
    returned->data = d;
    d->useCount = 1;
    applyDefaults(returned);
  }
  uint8_t* bitmap = static_cast<uint8_t*>(image) + kFontHeaderBytes;
  d->bitmapData = busAddr(bitmap);
  d->colData = busAddr(bitmap + uint32_t{d->bitmapWidth} * d->bitmapHeight);
  d->texHandle = 0;
  d->memStatus = engineOwnsImage ? 1 : 0;
  setUpView(returned, setViewport, kPointerViewDepth);
  // Each font keeps its own copy of the bitmap's size and addresses, so all users of the image are
  // refreshed, not just the returned one.
  for (_font* f = usedfonts; f != nullptr; f = f->next)
    if (f->data == d) setUpBitmap(f);
  return returned;
}

void ovFontDestroy(_font* font) {
  if (font == nullptr || !inUse(font)) return;
  dropImage(font->data);
  release(font);
}

void ovFontPrintfXY(_font* font, int32_t x, int32_t y, const char* format, ...) {
  if (font == nullptr || format == nullptr || font->data == nullptr) return;
  cursorX = x;
  cursorY = y;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(printfBuffer, sizeof printfBuffer, format, args);
  va_end(args);
  // A negative result means the formatting failed, so an empty string is printed instead of the
  // buffer's contents.
  if (n < 0) printfBuffer[0] = '\0';
  // Logs x and y as the caller gave them, before alignment moves the cursor.
  if (printLogOn()) printLogRecord(font->filename, x, y, font->hAlign, printfBuffer);
  drawString(font, printfBuffer);
}

int32_t ovFontGetStrWidth(const _font* font, const char* text) {
  if (font == nullptr || font->data == nullptr || text == nullptr) return 0;
  const _font_data* d = font->data;
  int32_t width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    int32_t advance = 0;
    if (*p >= kFontChars) {
      advance = 0;  // outside the table: undefined whatever the spacing
    } else if (font->monoSpacing) {
      advance = font->monoSpacing;
    } else if (*p == ' ') {
      advance = d->wordSpacing;
    } else if (const _char_data* c = charFor(d, *p)) {
      advance = c->width;
    }
    // A character with no advance adds no spacing either.
    if (advance != 0) width += advance + font->spacing;
  }
  // Spacing was added after every counted character, so the last one is taken off: widths 8 and 6
  // with spacing 2 give 10 + 8 - 2 = 16.
  return width - font->spacing;
}

void ovFontSetSpacing(_font* font, int8_t pixels) {
  if (font != nullptr) font->spacing = pixels;
}
int8_t ovFontGetSpacing(const _font* font) { return font != nullptr ? font->spacing : 0; }

void ovFontSetHorizontalAlignment(_font* font, uint8_t h) {
  if (font != nullptr) font->hAlign = h;
}

void ovFontSetVerticalAlignment(_font* font, uint8_t v) {
  if (font == nullptr || font->data == nullptr) return;
  font->vAlign = v;
  const _font_data* d = font->data;
  // Sets the distance from the given y down to the baseline. With ascent 14, height 18 and descent
  // 4 it is 14 for the top, 14 - 9 = 5 for the middle and -4 for the bottom; 2 and unknown values
  // give 0.
  switch (v) {
    case 0:
      font->vAlignAdjust = d->ascent;
      break;
    case 1:
      font->vAlignAdjust = d->ascent - d->height / 2;
      break;
    case 3:
      font->vAlignAdjust = -static_cast<int32_t>(d->descent);
      break;
    default:
      font->vAlignAdjust = 0;
      break;
  }
}

void ovFontSetColor(_font* font, uint32_t rgba) {
  if (font != nullptr) font->rgba = rgba;
}
uint32_t ovFontGetColor(const _font* font) { return font != nullptr ? font->rgba : 0; }

void ovFontSetMonoSpacing(_font* font) {
  if (font == nullptr || font->data == nullptr) return;
  font->monoSpacing = font->data->maxWidth;
  // Spacing set earlier is dropped so that cells are exactly maxWidth apart; spacing set
  // afterwards is added to each cell.
  font->spacing = 0;
}
