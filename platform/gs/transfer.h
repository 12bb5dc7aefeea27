// Image transfers between the host and local memory.
//
// Host to local: writing TRXDIR 0 opens a transfer of the rectangle named by
// BITBLTBUF (DBP, DBW, DPSM), TRXPOS (DSAX, DSAY) and TRXREG (RRW, RRH); the
// IMAGE data that follow fill it row by row in the format's host packing
// (CT24 three bytes a pixel, T4 two pixels a byte, low nibble first). Data
// may arrive in any pieces. Data that stop short leave the rest of the
// rectangle untouched; bytes beyond it are counted and dropped; the next
// TRXDIR starts afresh. IMAGE data with no transfer open are counted.
// TRXDIR 1 (local to host) is served by gsReadRect (gs.h), which the frame core's
// store-image calls with the rectangle it asked for; local-to-local copies
// (TRXDIR 2) are not modelled.
//
// gsLocalReadRect/gsLocalWriteRect move any rectangle of any modelled format between
// host memory and local memory in the same packing, without touching the
// registers.
#pragma once

#include <cstdint>

// A rectangle of a buffer in local memory.
struct GsRect {
  uint32_t base;   // first block
  uint32_t width;  // buffer width in 64-pixel units
  uint32_t psm;    // storage format
  uint32_t x;
  uint32_t y;
  uint32_t w;
  uint32_t h;
};

// Bytes the rectangle takes in host packing (a T4 rectangle of odd size rounds up).
uint64_t gsRectBytes(const GsRect& rect);

// Copies the rectangle out of / into local memory. False (nothing moved) when
// the format is not modelled or the host buffer is smaller than gsRectBytes.
bool gsLocalReadRect(const GsRect& rect, void* out, uint64_t outBytes);
bool gsLocalWriteRect(const GsRect& rect, const void* in, uint64_t inBytes);

// One host-to-local transfer in progress.
struct GsTransfer {
  bool open;  // accepting data
  GsRect rect;
  uint32_t hostBits;
  uint32_t cx;  // next pixel inside the rectangle
  uint32_t cy;
  uint32_t partial;  // bytes of a pixel gathered so far
  uint32_t partialBytes;
};

// Opens `t` on a rectangle; false when the format is not modelled.
bool gsTransferOpen(GsTransfer& t, const GsRect& rect);
// Writes bytes into the rectangle; returns how many did not fit (surplus).
uint64_t gsTransferWrite(GsTransfer& t, const uint8_t* data, uint64_t bytes);
// Whether every pixel of the rectangle has been written.
bool gsTransferDone(const GsTransfer& t);

// The register-driven transfer: TRXDIR written, and IMAGE data from a GIF path.
void gsTransferStart();
void gsTransferFeedImage(const uint8_t* data, uint32_t bytes);
void gsTransferReset();
