// The draw log: which path, DMA chain and VU1 program drew what.
//
// Off unless a test or a debugging program turns it on. While on, every
// primitive drawn (one entry per point, line, triangle or sprite) records the
// path it arrived on, the chain number and VU1 program id that the layers
// above set with gsLogSetSource, PRIM, the drawing context, TEX0's base,
// format and palette pointer, the pixels it wrote, its window bounding box
// (the vertices' pixels, before the scissor), the context's scissor and the
// draw tag current when it was drawn (writer_map.h), and, for a triangle,
// what the GS found of it before drawing it (GsLogTriangle: why one that
// writes nothing wrote nothing); every host-to-local
// transfer records its destination base, format and size. Entries live in a
// fixed static table; entries beyond its capacity are counted, not kept.
#pragma once

#include <cstdint>

enum GsLogKind : uint8_t { kGsLogPrimitive = 0, kGsLogTransfer = 1 };

struct GsLogEntry {
  GsLogKind kind;
  uint8_t path;      // 0 direct put, 1-3 PATH1-PATH3
  uint8_t context;   // drawing context 1 or 2 (primitives)
  uint8_t psm;       // TEX0 PSM (primitives) or DPSM (transfers)
  uint32_t chain;    // DMA chain number set by the layers above
  uint32_t program;  // VU1 program id set by the layers above
  uint32_t prim;     // PRIM as used for drawing (type and attributes, 11 bits)
  uint32_t base;     // TEX0 TBP0 (primitives) or DBP (transfers), in blocks
  uint32_t cbp;      // TEX0 CBP (primitives)
  uint32_t pixels;   // pixels written (primitives)
  uint32_t width;    // transfer rectangle (transfers)
  uint32_t height;
  uint32_t tag;  // draw tag (primitives)
  // Window pixels of the vertices, inclusive (primitives): floor((XY - XYOFFSET) / 16).
  int32_t boxX0, boxY0, boxX1, boxY1;
  // The drawing context's scissor, inclusive (primitives).
  uint16_t scissorX0, scissorY0, scissorX1, scissorY1;
  // Triangles, as GsLogTriangle has them (zero for other primitives).
  uint32_t covered, hidden;
  uint16_t centreColumns, centreRows;
  bool noArea, dropped;
};

// A race picture with its terrain draws well over 100,000 primitives, and what
// the tests look for (the heads-up display, menus) is drawn after it.
constexpr uint32_t kGsLogCapacity = 1u << 19;

void gsLogEnable(bool on);
bool gsLogEnabled();
// gsLogSetSource (gs.h) names the chain and program recorded with everything drawn from then on.
// The VU1 program id last set by gsLogSetSource (kept while the log is off).
uint32_t gsLogProgram();
void gsLogClear();
uint32_t gsLogCount();
// Entries that did not fit in the table since the last clear.
uint64_t gsLogDropped();
const GsLogEntry* gsLogEntries();
// One line of text for an entry (no newline); returns the length written.
int gsLogFormat(const GsLogEntry& entry, char* out, int outSize);

// Recording, called by the GS itself.
void gsLogSetPath(uint32_t path);
// The chain number and program id, as gsLogSetSource sets them (it captures them first).
void gsLogSource(uint32_t chain, uint32_t program);
struct GsLogBox {
  int32_t x0, y0, x1, y1;
};
// What the GS finds of a triangle before it draws it, worked out only while
// the log is on: the pixel centres its edges cover (the rasteriser's own
// rule) inside the scissor, and how many of those the depth test refuses
// against the depth buffer as the triangle finds it (each pixel is covered
// once, so its own pixels do not hide each other). A triangle that writes
// nothing covers none, has them all hidden, or fails the alpha or
// destination alpha test on the rest.
struct GsLogTriangle {
  uint32_t covered = 0;
  uint32_t hidden = 0;
  // Its box of pixel centres cut to the scissor, columns by rows (0 by 0 when it holds none).
  uint16_t centreColumns = 0, centreRows = 0;
  bool noArea = false;   // its vertices on one line
  bool dropped = false;  // dropped at its kick: nothing of it looked up, set up or drawn
};
// A primitive drawn through context `context` (0 or 1) with TEX0 `tex0`, its
// window box and the context's scissor, `pixels` written, draw tag `tag`;
// `triangle` for a triangle, else null.
void gsLogPrimitive(uint32_t prim, uint32_t context, uint64_t tex0, GsLogBox box, GsLogBox scissor, uint32_t pixels,
                    uint32_t tag, const GsLogTriangle* triangle = nullptr);
void gsLogTransfer(uint32_t base, uint32_t psm, uint32_t width, uint32_t height);
