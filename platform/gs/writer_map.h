// Draw tags and the writer map: which drawing wrote each pixel.
//
// A test aid, off unless asked. The layers above name what they are drawing
// with a draw tag (gsSetDrawTag; 0 names nothing); the tag travels beside the
// console's words, never in them, and every primitive the rasteriser draws
// takes the tag current at that moment (the draw log records it too). While
// the writer map is on, it keeps for each pixel of one chosen frame buffer the
// tag and the VU1 program id (gsLogSetSource) of the last write of colour
// there; a write through another frame buffer leaves it alone. Depth-only
// writes and fragments that fail a test do not count. Nothing here changes a
// pixel.
#pragma once

#include <cstdint>

struct GsDrawContext;

struct GsWriter {
  uint32_t tag;
  uint32_t program;
};

// The tag given to everything drawn from now on.
void gsSetDrawTag(uint32_t tag);
uint32_t gsDrawTag();

// Watches the frame buffer at `baseBlock` (FRAME's FBP × 32), `width` ×
// `height` pixels from its origin (at most 2048 × 2048), every entry cleared
// to {0, 0}. Replaces any earlier watch.
void gsWriterMapEnable(uint32_t baseBlock, uint32_t width, uint32_t height);
void gsWriterMapDisable();
// Every entry back to {0, 0}, as a picture begins.
void gsWriterMapClear();
uint32_t gsWriterMapWidth();
uint32_t gsWriterMapHeight();
// Row-major, width × height entries; null while off.
const GsWriter* gsWriterMapData();

// Recording, called by the pixel pipeline for colour written at window pixels
// (x0..x1, y) of the context's frame buffer.
extern bool g_gsWriterMapOn;
void gsWriterMapNoteSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1);
inline void gsWriterMapNote(const GsDrawContext& c, uint32_t x, uint32_t y) {
  if (g_gsWriterMapOn) gsWriterMapNoteSpan(c, y, x, x);
}
