// The graphics synthesiser (GS): the software stand-in for the console's
// rasteriser and its 4 MB of local memory.
//
// The layers above (the DMA controller for PATH3, VIF1 DIRECT for PATH2, the
// VU1 programs' XGKICK for PATH1, and the graphics library's puts) hand it GIF
// packets; it keeps its registers for both drawing contexts, its local
// memory in the console's pages and blocks, moves images, loads palettes,
// draws points, lines, triangles, strips, fans and sprites, and reads the
// display buffer into a 640 x 448 picture whenever the display registers are
// put. It does not know the engine: its memory, registers, tables and draw
// log are static, packets and pixels allocate nothing, no host pointer is
// ever read from the data it is given, and what it refuses is counted and
// printed through its own hook (diagnostics.h). Time is not modelled:
// everything put is done when the call returns, as far as any caller can
// see: with drawing workers (draw_workers.h, QM_GS_THREADS) primitives may
// still be drawn behind the caller, but every read of local memory waits
// for them. Every call comes from one thread.
//
// Every path gives the same bytes. The span loops (the span kernel, the
// staged loops and their vector stages in every instruction set the CPU may
// choose), the drawing workers at any count, the textures' decoded copies
// and the pixel-by-pixel path all write exactly what the pixel-by-pixel
// pipeline writes; only the time differs. A faster path that cannot keep
// to that does not take the primitive. The tests that hold it:
// GsTrianglePath.* (the span loops against the pixel-by-pixel reference,
// on seeded tables and scenes), GsSpanVector.* (each vector stage, in every
// instruction set, against the pixel path), GsTexelCopy.* (the decoded
// copies against the sampler), GsDrawWorkers.* (any number of workers
// against drawing on the caller; also under ThreadSanitizer), and, over
// whole races, qmrace_same_race_twice and tools/compare_builds.sh (one
// thread against three workers, the optimised build against the sanitized
// one, every output byte for byte).
//
// The folder has a face and two floors. This header is the face: the
// layers above include it (and the headers it includes, for their names)
// and nothing else of the folder but png_file.h and writer_map.h (test and
// tool aids). The lower floor, in platform/gs itself, keeps the state:
// local memory, registers, transfers, palettes, the display, the draw log,
// the writer map, captures, the pixel pipeline and the textures' decoded
// copies, and hands work to the drawing workers (draw_workers.h, over
// platform/ordered_lanes). The upper floor, platform/gs/draw, draws:
// the rasteriser, triangle set-up, lines and sprites, the workers' jobs,
// and the span loops (draw/span); its gs_detail headers are the folder's
// own, and the layer check refuses them outside platform/gs. A register
// write (register_write.h) and the GIF parser join the two.
//
// The door, in the order a frame core uses it:
//   gsReset()                                  power-on state; memory cleared (the
//                                              writer map stays on, cleared)
//   gsPathPut(path, data, bytes)               GIF data on PATH1/2/3, in any pieces
//   gsPathEnd(path)                            that path's transfer is over (reports an unfinished packet)
//   gsPut(packet, bytes)                       one whole GIF packet, as the library's put functions send
//   gsWriteRegister(address, value)            one general register (as A+D)
//   gsWritePrivileged(offset, value)           PMODE, DISPFBn, DISPLAYn (a put of the display), CSR, ...
//   gsReadPrivileged(offset)                   CSR with FIELD as set by gsSetField
//   gsSetField(field)                          the vertical-blank scheduler's field (CSR bit 13)
//   readScreen()                               the picture, 640 x 448 x RGBA
//   gsSaveScreenPng(path)                      the picture as an 8-bit RGB PNG
//   gsReadRect(rect, out, bytes)               local memory to host, any format and rectangle (store image)
//   gsWriteRect(rect, in, bytes)               host to local memory without registers (tests, tools)
//   gsLogEnable(on), gsLogSetSource(chain, program), gsLogEntries() ...   draw log (draw_log.h)
//   gsCaptureStart(file), gsCaptureStop(), gsReplay(file)                 capture files (capture.h)
//   gsStats(), gsSetPrintHook(hook)                                      refused input (diagnostics.h)
//   gsDrawBounds(prim)                         where a triangle drawn now can cover pixels
// Register names and privileged offsets: registers.h and display.h; the
// packet layouts: gif_parser.h; the memory layout: local_memory.h.
#pragma once

#include <cstdint>

#include "platform/gs/capture.h"
#include "platform/gs/diagnostics.h"
#include "platform/gs/display.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/registers.h"
#include "platform/gs/transfer.h"

// Sources of GIF data; the draw log names them by these numbers.
enum GsPath : uint32_t { GS_PATH_PUT = 0, GS_PATH1 = 1, GS_PATH2 = 2, GS_PATH3 = 3 };

void gsReset();

void gsPathPut(GsPath path, const void* data, uint32_t bytes);
void gsPathEnd(GsPath path);
void gsPut(const void* packet, uint32_t bytes);

void gsWriteRegister(uint32_t address, uint64_t value);
// The DMA chain number and VU1 program id that the draw log (and the writer
// map) records with everything drawn from now on; captured like any input.
void gsLogSetSource(uint32_t chain, uint32_t program);
void gsWritePrivileged(uint32_t offset, uint64_t value);
uint64_t gsReadPrivileged(uint32_t offset);
void gsSetField(uint32_t field);

const uint8_t* readScreen();
bool gsSaveScreenPng(const char* path);

bool gsReadRect(const GsRect& rect, void* out, uint64_t outBytes);
bool gsWriteRect(const GsRect& rect, const void* in, uint64_t inBytes);

// Where a triangle drawn now under PRIM `prim` (its 11 bits, as a GIF tag's
// PRE writes them) can cover pixels, in the 12.4 primitive coordinates of
// its vertices: the first and last pixel centres of its context's scissor
// (the context PRMODE names when PRMODECONT's AC is 0), XYOFFSET added; the
// centres lie at x0 + 16 i up to x1 and y0 + 16 j up to y1. A triangle
// whose vertices' box holds none of them covers no pixel, and the GS drops
// it at its kick; a vector-unit program that knows it sooner need not send
// it.
struct GsDrawBounds {
  int32_t x0, y0, x1, y1;
};
GsDrawBounds gsDrawBounds(uint32_t prim);

// The arena, read-only, and a hash of it (FNV-1a 64) for tests of repeatability.
const uint8_t* gsLocalMemory();
uint64_t gsMemoryHash();
