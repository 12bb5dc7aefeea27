// ov_texture_handle: a texture resident in GS local memory, valid for drawing
// in the frame that produced it (the texture ring is reset at every frame
// begin). Shared by the texture manager, the draw environments that select a
// texture and the render targets. Addresses are in GS blocks of 256 bytes.
#pragma once

#include <cstdint>

struct ov_texture_handle {
  uint16_t width;  // pixels
  uint16_t height;
  uint32_t texAdr;     // first block
  uint32_t zBuffAddr;  // block of a render target's z buffer, else 0
  uint32_t palAdr;     // block of the palette, 0 without one
  uint16_t bufWidth;   // buffer width in 64-pixel units
  uint16_t width2;     // base-2 exponents of the size
  uint16_t height2;
  uint16_t texType;  // GS pixel format
  uint16_t flags;    // 1 once set up
  uint16_t pad;
  uint32_t texData;  // console address of the pixels in main memory; 0 when evicted or for render targets
};
static_assert(sizeof(ov_texture_handle) == 32, "the handle rides in 32 bytes of the upload packet");
