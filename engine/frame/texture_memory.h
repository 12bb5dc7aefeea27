// Texture memory: the ring of GS blocks that textures stream into every
// frame, the upload packets that fill it and the off-screen render targets
// taken from it.
//
// The ring runs from block 13440 to block 16384 (GS blocks of 256 bytes,
// above the frame, depth and display buffers). A load takes the next stretch
// of the ring at the cursor, evicts whatever it overlaps (the evicted
// handles' texData becomes 0), builds one upload packet that references the
// bitmap's pixels in place and queues it on DMA channel 2 (the GIF), with a
// second task for the palette of an indexed bitmap. The upload thus reaches
// the GS just before the drawing queued after it. A per-frame cache keyed by
// the pixel-data address returns the handle of a bitmap still resident.
// When the cursor reaches the top the ring starts again at the bottom, so a
// handle is only good for drawing in the frame that returned it, and only
// until the ring comes round to it again.
//
// Packets live in nodes of 256 setups; two node lists alternate by frame, so
// a packet queued in frame n is not rewritten before frame n + 2. Nodes are
// heap blocks made once and kept for the whole run (a second start-up keeps
// them). ovTextureResetTextureManager, from every frame begin, empties the
// ring, the cache and the build list, and also points the draw-environment
// pools at the new frame's half, zeroes the context count, rebuilds both
// default draw environments and resets the display's clear buffers.
//
// Refused with one printed line and a null handle, nothing queued: a null
// bitmap, a width or height of 0 or above 1024, bits per pixel other than 4,
// 8, 16, 24 or 32, more blocks than the ring holds, no pixel data, an indexed
// bitmap without a palette, and pixels outside the console's address space.
#pragma once

#include <cstdint>

#include "engine/files/graphics_file.h"
#include "engine/frame/texture_handle.h"
#include "platform/dma/dma.h"
#include "platform/libgraph/libgraph.h"

constexpr uint32_t kOvTextureMemBottom = 13440;  // first block of the ring
constexpr uint32_t kOvTextureMemTop = 16384;     // one past its last block
constexpr uint32_t kOvTextureNumMCBS = 150;
constexpr uint32_t kOvTextureNodeSetups = 256;
constexpr uint32_t kOvTextureChunkBytes = 0x7FFF0;  // largest image chunk (0x7FFF quadwords)

// One stretch of the ring.
struct _VramMCB {
  uint32_t vramAddress;  // first block
  uint32_t mainAddress;  // console address of the pixels held, 0 for none
  uint32_t size;         // blocks
  _VramMCB* next;        // the following stretch in address order
  uint32_t status;       // 1 used, 0 free
  ov_texture_handle* textureHandle;
};

// The layout worked out for one texture.
struct _ov_texture_configure {
  uint32_t bitsPerPixel;
  uint32_t bitsPerPixelZ;  // z depth of a render target, 0 for none
  uint32_t width, height;
  uint32_t pagesWide;
  uint32_t blockSize;
  uint32_t paletteOffset;  // blocks from the start of the area
  uint32_t zbufferOffset;
  uint32_t pixelMode;  // GS pixel format
  uint32_t dmaSize;    // pixel bytes
  uint32_t numDma;     // image chunks
};

// The upload packet of one texture: registers, up to five image chunks by
// reference, the palette part and the texture's handle (480 bytes).
struct alignas(16) _ov_texture_setup {
  _sceDmaTag tag0;  // CNT 6
  GsGifTag giftag0;
  GsAd bitbltbuf, trxpos, trxreg, trxdir;
  GsGifTag giftag1;
  _sceDmaTag tag1;   // REF or REFE to chunk 1
  _sceDmaTag tag12;  // CNT 1
  GsGifTag giftag2;
  _sceDmaTag tag2;
  _sceDmaTag tag13;
  GsGifTag giftag3;
  _sceDmaTag tag3;
  _sceDmaTag tag14;
  GsGifTag giftag4;
  _sceDmaTag tag4;
  _sceDmaTag tag15;
  GsGifTag giftag5;
  _sceDmaTag tag5;
  _sceDmaTag ptag0;  // CNT 6
  GsGifTag pgiftag0;
  GsAd pbitbltbuf, ptrxpos, ptrxreg, ptrxdir;
  GsGifTag pgiftag1;
  _sceDmaTag ptag1;  // REFE to the colours
  ov_texture_handle handle;
};
static_assert(sizeof(_ov_texture_setup) == 480, "thirty quadwords");

struct _ov_texture_node {
  uint32_t texCount;
  uint32_t maxCount;
  _ov_texture_setup* texSetupPtr;
  _ov_texture_node* cur;  // the node loads append to (kept in a list's first node)
  _ov_texture_node* next;
  uint32_t totalTexCount;
};

extern uint32_t ovTextureFrame;
extern uint32_t textureMemBottom, textureMemTop;
extern _VramMCB* mcbs;
extern _VramMCB* freeMCB;
extern _VramMCB* usedMCB;
extern _VramMCB* currentMCB;
extern uint32_t ovTextureBasePtr;  // the ring cursor: the next free block
extern uint32_t textureCacheEnabled;
extern _ov_texture_node* ovTextureExecute;
extern _ov_texture_node* ovTextureBuild;

void ovTextureInitTextureManager();
void ovTextureResetTextureManager();
void ovTextureResetTextureMemory();
void ovTextureEnableCache();
void ovTextureDisableCache();

// The bitmap resident in the ring for this frame; null (refused) as above.
ov_texture_handle* ovTextureLoadTextureMem(_FS_BITMAP* bitmap);
// An off-screen target in the ring (no upload); null when refused.
ov_texture_handle* ovTextureCreateRenderBuffer(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                               uint32_t withZBuffer);
// The frame buffer as a 512 x 256 32-bit texture at block 0x2940; claims nothing.
ov_texture_handle* ovTextureDisplayBuffer();

// The internal steps.
// Fills the results of `config` from its inputs; false for bits per pixel it does not know.
bool ovTextureConfigure(_ov_texture_configure* config);
_ov_texture_node* ovTextureCreateNode();
_VramMCB* ovTextureAllocMCB();
void ovTextureMarkVramUsed(uint32_t start, uint32_t end, uint32_t mainAddress, ov_texture_handle* handle);
// Base-2 exponent as the handle keeps it: the highest set bit of bits 1-31, 32 when none.
uint32_t ovTextureExponent(uint32_t size);
