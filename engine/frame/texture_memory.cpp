/*
 * Places textures and render targets in a ring of GS blocks and writes the DMA packets that upload
 * textures. A load checks the bitmap, may find its pixels already in the ring, and otherwise sizes
 * the area with ovTextureConfigure, takes a setup, claims the blocks and queues the packet; the
 * handle it returns lies inside that setup. The cursor ovTextureBasePtr and the ring records are
 * reset together. ovTextureInitTextureManager has to run first, and ovTextureResetTextureManager
 * then starts a frame with an empty ring.
 */
#include "engine/frame/texture_memory.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "platform/gs/registers.h"
#include "platform/kernel/bus.h"

uint32_t ovTextureFrame = 0;
uint32_t textureMemBottom = kOvTextureMemBottom;
uint32_t textureMemTop = kOvTextureMemTop;
_VramMCB* mcbs = nullptr;
_VramMCB* freeMCB = nullptr;
_VramMCB* usedMCB = nullptr;
_VramMCB* currentMCB = nullptr;
uint32_t ovTextureBasePtr = kOvTextureMemBottom;
uint32_t textureCacheEnabled = 1;
// Setups are taken from ovTextureExecute; the two lists swap at each reset, so the packets and
// handles of one frame stay untouched during the next.
_ov_texture_node* ovTextureExecute = nullptr;
_ov_texture_node* ovTextureBuild = nullptr;

namespace {

constexpr uint32_t kRingBlocks = kOvTextureMemTop - kOvTextureMemBottom;  // 2944
constexpr uint32_t kMaxTextureSide = 1024;                                // TW, TH are at most 10
constexpr uint32_t kChcrGif = 1;
constexpr uint32_t kGifImage = 2;

ov_texture_handle g_displayBuffer{};

// A tag whose upper half is two VIF NOPs, as every tag the engine writes.
_sceDmaTag dmaTag(uint8_t id, uint32_t qwc, uint32_t addr) { return {static_cast<uint16_t>(qwc), 0, id, addr, {0, 0}}; }

GsGifTag imageTag(uint32_t nloop) { return gsGifTag(nloop, true, false, 0, kGifImage, 0, 0); }

uint64_t bitbltbuf(uint32_t dbp, uint32_t dbw, uint32_t dpsm) {
  return uint64_t{dbp & 0x3FFF} << 32 | uint64_t{dbw & 0x3F} << 48 | uint64_t{dpsm & 0x3F} << 56;
}
uint64_t trxreg(uint32_t w, uint32_t h) { return uint64_t{w & 0xFFF} | uint64_t{h & 0xFFF} << 32; }

// The constant parts of a setup: tags, GIF tags and register addresses.
void fillConstantParts(_ov_texture_setup& s) {
  std::memset(&s, 0, sizeof s);
  // Six quadwords follow the tag: the GIF tag, four register writes and the first chunk's image
  // GIF tag. Each further chunk needs only its own GIF tag, hence the count of 1 below.
  s.tag0 = dmaTag(kDmaCnt, 6, 0);
  s.giftag0 = gsGifTagAd(4, false);
  s.bitbltbuf.addr = GS_BITBLTBUF;
  s.trxpos.addr = GS_TRXPOS;
  s.trxreg.addr = GS_TRXREG;
  s.trxdir.addr = GS_TRXDIR;
  _sceDmaTag* chunkCnt[4] = {&s.tag12, &s.tag13, &s.tag14, &s.tag15};
  for (_sceDmaTag* t : chunkCnt) *t = dmaTag(kDmaCnt, 1, 0);
  s.ptag0 = dmaTag(kDmaCnt, 6, 0);
  s.pgiftag0 = gsGifTagAd(4, false);
  s.pbitbltbuf.addr = GS_BITBLTBUF;
  s.ptrxpos.addr = GS_TRXPOS;
  s.ptrxreg.addr = GS_TRXREG;
  s.ptrxdir.addr = GS_TRXDIR;
}

// Zeroing texData tells a holder of the handle that its pixels are gone, and a zero mainAddress
// keeps the cache lookup from matching the record.
void evict(_VramMCB* m) {
  if (m->textureHandle != nullptr) m->textureHandle->texData = 0;
  m->textureHandle = nullptr;
  m->mainAddress = 0;
}

// The next free setup of this frame's list, moving to (or making) the next node when one is full.
_ov_texture_setup* takeSetup(const char* caller) {
  // The setup is not counted yet: until countSetup runs, another call returns the same one. Extra
  // nodes stay linked and are used again in later frames.
  _ov_texture_node* list = ovTextureExecute;
  if (list == nullptr || list->cur == nullptr) {
    x_printf("%s: the texture manager is not set up; refused\n", caller);
    return nullptr;
  }
  _ov_texture_node* node = list->cur;
  if (node->texCount >= node->maxCount) {
    if (node->next == nullptr) node->next = ovTextureCreateNode();
    if (node->next == nullptr) {
      x_printf("%s: no memory for another texture node; refused\n", caller);
      return nullptr;
    }
    node = node->next;
    node->texCount = 0;
    list->cur = node;
  }
  return &node->texSetupPtr[node->texCount];
}

void countSetup() {
  ovTextureExecute->cur->texCount += 1;
  ovTextureExecute->totalTexCount += 1;
}

// The ring position for `blocks`: the cursor, or the bottom when the area would
// reach the top or no stretch is left after the cursor.
uint32_t placeInRing(uint32_t cursor, uint32_t blocks) {
  // An area that would end exactly at the top also goes to the bottom. currentMCB is null once the
  // last record has been used.
  if (currentMCB == nullptr || cursor + blocks >= textureMemTop) return textureMemBottom;
  return cursor;
}

void zeroCounts(_ov_texture_node* list) {
  for (_ov_texture_node* n = list; n != nullptr; n = n->next) n->texCount = 0;
  if (list != nullptr) {
    list->totalTexCount = 0;
    list->cur = list;
  }
}

}  // namespace

// Finds the highest set bit, so sizes round down: 256 and 300 both give 8. Sizes 0 and 1 have no
// bit in the range tested and give 32.
uint32_t ovTextureExponent(uint32_t size) {
  for (uint32_t bit = 31; bit >= 1; --bit) {
    if (size & (1u << bit)) return bit;
  }
  return 32;
}

bool ovTextureConfigure(_ov_texture_configure* c) {
  // shift turns pixels into 256-byte blocks: at 8 bits a block holds 256 pixels (shift 8), at 4
  // bits 512 (shift 9). The palette values say how many blocks are added for it and where it
  // starts, counted from the end.
  uint32_t roundTo = 0, pageW = 0, pageH = 0, shift = 0;
  uint64_t bytes = uint64_t{c->width} * c->height;
  int32_t paletteAdd = 0, paletteFromEnd = 0;
  switch (c->bitsPerPixel) {
    case 4:
      c->pixelMode = 0x14;
      bytes /= 2;
      roundTo = 128, pageW = 128, pageH = 128, shift = 9;
      paletteAdd = 2, paletteFromEnd = -2;
      break;
    case 8:
      c->pixelMode = 0x13;
      roundTo = 64, pageW = 128, pageH = 64, shift = 8;
      // A 128 x 32 texture is counted as 128 x 64, which is 32 blocks, and its palette starts at
      // block 24 inside them. A 256 x 128 one has 128 blocks and adds four for the palette, at
      // block 128.
      if (c->height < 64 && c->width >= 128) {
        paletteAdd = 0, paletteFromEnd = -8;
      } else {
        paletteAdd = 4, paletteFromEnd = -4;
      }
      break;
    case 16:
      c->pixelMode = 2;
      bytes *= 2;
      roundTo = 64, pageW = 64, pageH = 64, shift = 7;
      break;
    case 24:
      c->pixelMode = 1;
      bytes *= 3;
      roundTo = 32, pageW = 64, pageH = 32, shift = 6;
      break;
    case 32:
      c->pixelMode = 0;
      bytes *= 4;
      roundTo = 32, pageW = 64, pageH = 32, shift = 6;
      break;
    default:
      return false;
  }
  if (bytes > 0xFFFFFFFFull) return false;
  c->dmaSize = static_cast<uint32_t>(bytes);
  c->pagesWide = c->width / 64 > 0 ? c->width / 64 : 1;
  c->numDma = static_cast<uint32_t>((bytes + kOvTextureChunkBytes - 1) / kOvTextureChunkBytes);
  const uint64_t roundedHeight = (uint64_t{c->height} + roundTo - 1) / roundTo * roundTo;
  // An 8-bit 32 x 256 texture is counted as 128 wide below: 128 * 256 >> 8 is 128 blocks, where
  // its own width would give 32.
  uint64_t width = c->width;
  if (c->width < c->height && c->width < pageW) {
    // Narrow and tall: a height within one page stands for the width; past one
    // page the area is whole pages wide, which covers every rounded row.
    width = c->height <= pageH ? c->height : pageW;
  }
  uint64_t size = (width * roundedHeight) >> shift;
  c->zbufferOffset = 0;
  // The z buffer starts on the next 32-block page and is given as many blocks as the colour
  // buffer, whatever its depth. At 32 bits, 100 x 32 pixels take 50 blocks, z starts at 64 and the
  // total is 114.
  if (c->bitsPerPixelZ != 0) {
    c->zbufferOffset = static_cast<uint32_t>((size + 31) / 32 * 32);
    size += c->zbufferOffset;
    paletteAdd = 0, paletteFromEnd = 0;
  }
  const uint64_t blocks = size + static_cast<uint64_t>(paletteAdd);
  if (blocks > 0xFFFFFFFFull) return false;
  c->blockSize = static_cast<uint32_t>(blocks);
  c->paletteOffset = static_cast<uint32_t>(static_cast<int64_t>(blocks) + paletteFromEnd);
  return true;
}

_ov_texture_node* ovTextureCreateNode() {
  auto* node = static_cast<_ov_texture_node*>(x_fn_malloc(sizeof(_ov_texture_node), "texture node", 0));
  auto* setups = static_cast<_ov_texture_setup*>(
      x_fn_malloc(static_cast<int>(sizeof(_ov_texture_setup) * kOvTextureNodeSetups), "texture setups", 0));
  if (node == nullptr || setups == nullptr) {
    x_free(node);
    x_free(setups);
    return nullptr;
  }
  for (uint32_t i = 0; i < kOvTextureNodeSetups; ++i) fillConstantParts(setups[i]);
  *node = {0, kOvTextureNodeSetups, setups, node, nullptr, 0};
  return node;
}

_VramMCB* ovTextureAllocMCB() {
  _VramMCB* m = freeMCB;
  if (m != nullptr) {
    freeMCB = m->next;
    m->next = nullptr;
  }
  return m;
}

void ovTextureResetTextureMemory() {
  if (mcbs == nullptr) return;
  for (uint32_t i = 0; i < kOvTextureNumMCBS; ++i) {
    // Threads all records into the free list. Old records are wiped without evict(), so handles
    // from before keep their texData.
    mcbs[i] = {0, 0, 0, i + 1 < kOvTextureNumMCBS ? &mcbs[i + 1] : nullptr, 0, nullptr};
  }
  freeMCB = mcbs;
  // One record covers the whole ring. Its size is one more than top minus bottom, so even an area
  // of top minus bottom blocks leaves a remainder record.
  _VramMCB* whole = ovTextureAllocMCB();
  *whole = {textureMemBottom, 0, textureMemTop - textureMemBottom + 1, nullptr, 0, nullptr};
  usedMCB = whole;
  currentMCB = whole;
}

// Claims end - start blocks from currentMCB on, or from the first record when the ring restarts at
// the bottom. Textures in the way are evicted, whole records at a time.
void ovTextureMarkVramUsed(uint32_t start, uint32_t end, uint32_t mainAddress, ov_texture_handle* handle) {
  if (start == textureMemBottom) currentMCB = usedMCB;
  _VramMCB* m = currentMCB;
  if (m == nullptr) return;
  const uint32_t need = end - start;
  evict(m);
  // Swallows following records until the area fits and returns them to the free list. With records
  // of 100 and 50 blocks and a need of 132, the first grows to 150 and the split below leaves 18.
  while (m->size < need && m->next != nullptr) {
    _VramMCB* n = m->next;
    evict(n);
    m->size += n->size;
    m->next = n->next;
    n->next = freeMCB;
    freeMCB = n;
  }
  if (m->size > need) {
    // Without a free record the area keeps the surplus, so the records still cover the ring
    // without a gap.
    if (_VramMCB* rest = ovTextureAllocMCB()) {
      *rest = {m->vramAddress + need, 0, m->size - need, m->next, 0, nullptr};
      m->next = rest;
      m->size = need;
    }
  }
  m->status = 1;
  m->textureHandle = handle;
  m->mainAddress = mainAddress;
  currentMCB = m->next;
}

void ovTextureInitTextureManager() {
  // A second start-up keeps the nodes and records of the first.
  if (ovTextureExecute == nullptr) ovTextureExecute = ovTextureCreateNode();
  if (ovTextureBuild == nullptr) ovTextureBuild = ovTextureCreateNode();
  if (ovTextureExecute == nullptr || ovTextureBuild == nullptr)
    x_printf("ovTextureInitTextureManager: no memory for the texture nodes; textures are refused\n");
  zeroCounts(ovTextureExecute);
  zeroCounts(ovTextureBuild);
  ovTextureBasePtr = textureMemBottom;
  ovDrawEnvSelectPool(0);
  ovTextureFrame = 0;
  ovTextureContextCount = 0;
  ovSetDefaultDrawEnv1();
  ovSetDefaultDrawEnv2();
  if (mcbs == nullptr) {
    mcbs = static_cast<_VramMCB*>(x_fn_malloc(sizeof(_VramMCB) * kOvTextureNumMCBS, "vram mcbs", 0));
    if (mcbs == nullptr) x_printf("ovTextureInitTextureManager: no memory for the ring records\n");
  }
  ovTextureResetTextureMemory();
}

void ovTextureResetTextureManager() {
  _ov_texture_node* t = ovTextureExecute;
  // The list filled last becomes ovTextureBuild and keeps its counts; the other one is emptied for
  // reuse.
  ovTextureExecute = ovTextureBuild;
  ovTextureBuild = t;
  zeroCounts(ovTextureExecute);
  if (ovTextureBuild != nullptr) ovTextureBuild->cur = ovTextureBuild;
  ovTextureBasePtr = textureMemBottom;
  ovTextureContextCount = 0;
  ovTextureFrame += 1;
  ovDrawEnvSelectPool(static_cast<uint32_t>(ovEngineFrame & 1));
  ovSetDefaultDrawEnv1();
  ovSetDefaultDrawEnv2();
  ovDisplayResetClearBuffers();
  // Empties the cache too: a texture drawn in several frames has to be loaded again in each.
  ovTextureResetTextureMemory();
}

void ovTextureEnableCache() { textureCacheEnabled = 1; }
void ovTextureDisableCache() { textureCacheEnabled = 0; }

ov_texture_handle* ovTextureLoadTextureMem(_FS_BITMAP* bitmap) {
  if (bitmap == nullptr) {
    x_printf("ovTextureLoadTextureMem: no bitmap given; nothing loaded\n");
    return nullptr;
  }
  const uint32_t bits = bitmap->bitsPerPixel;
  if (bitmap->width == 0 || bitmap->height == 0 || bitmap->width > kMaxTextureSide ||
      bitmap->height > kMaxTextureSide) {
    x_printf("ovTextureLoadTextureMem: a %u x %u bitmap cannot be a texture; refused\n", bitmap->width, bitmap->height);
    return nullptr;
  }
  // A 4- or 8-bit bitmap not marked palettized is uploaded without a palette and gets palAdr 0.
  const bool indexed = (bits == 4 || bits == 8) && bitmap->palettized != 0;
  if (bitmap->pixdata == 0 || (indexed && bitmap->coldata == 0) || (bitmap->pixdata & 15) != 0 ||
      (indexed && (bitmap->coldata & 15) != 0)) {
    x_printf("ovTextureLoadTextureMem: the bitmap's pixels or palette are missing or not quadword-aligned; refused\n");
    return nullptr;
  }

  if (textureCacheEnabled) {
    // The match is by pixel address alone: changed pixels, or another palette, at the same address
    // still yield the earlier handle. Render targets are recorded with address 0, which pixdata
    // cannot be here.
    for (_VramMCB* m = usedMCB; m != nullptr; m = m->next) {
      if (m->mainAddress != bitmap->pixdata) continue;
      if (m->textureHandle != nullptr) return m->textureHandle;
      break;
    }
  }

  _ov_texture_configure c{};
  c.bitsPerPixel = bits;
  c.width = bitmap->width;
  c.height = bitmap->height;
  if (!ovTextureConfigure(&c)) {
    x_printf("ovTextureLoadTextureMem: %u bits per pixel is not a texture format; refused\n", bits);
    return nullptr;
  }
  if (c.blockSize > kRingBlocks) {
    x_printf("ovTextureLoadTextureMem: a %u x %u %u-bit texture needs %u blocks, more than the ring's %u; refused\n",
             c.width, c.height, bits, c.blockSize, kRingBlocks);
    return nullptr;
  }
  _ov_texture_setup* s = takeSetup("ovTextureLoadTextureMem");
  if (s == nullptr) return nullptr;

  const uint32_t at = placeInRing(ovTextureBasePtr, c.blockSize);
  ovTextureMarkVramUsed(at, at + c.blockSize, bitmap->pixdata, &s->handle);

  s->bitbltbuf.data = bitbltbuf(at, c.pagesWide, c.pixelMode);
  s->trxpos.data = 0;
  s->trxreg.data = trxreg(c.width, c.height);
  // Zero means host to local memory. Writing TRXDIR starts the transfer, so the other three
  // registers have to be set before it.
  s->trxdir.data = 0;
  GsGifTag* gifTags[5] = {&s->giftag1, &s->giftag2, &s->giftag3, &s->giftag4, &s->giftag5};
  _sceDmaTag* refTags[5] = {&s->tag1, &s->tag2, &s->tag3, &s->tag4, &s->tag5};
  // The last chunk gets a REFE tag, which ends the chain, so tags left in the setup by an earlier,
  // larger texture are not reached.
  for (uint32_t i = 0; i < c.numDma && i < 5; ++i) {
    const uint32_t offset = kOvTextureChunkBytes * i;
    const uint32_t bytes = c.dmaSize - offset < kOvTextureChunkBytes ? c.dmaSize - offset : kOvTextureChunkBytes;
    const uint32_t qwc = (bytes + 15) / 16;  // a tiny 4-bit image still sends a whole quadword
    *gifTags[i] = imageTag(qwc);
    *refTags[i] = dmaTag(i + 1 == c.numDma ? kDmaRefe : kDmaRef, qwc, bitmap->pixdata + offset);
  }
  ovDmaAddDmaTask(busAddr(&s->tag0), 2, kChcrGif);

  uint32_t palAdr = 0;
  if (indexed) {
    palAdr = at + c.paletteOffset;
    // Four 32-bit colours fill a quadword: 256 colours take 64 and 16 take 4. A count such as 18
    // rounds up to 5.
    const uint32_t maxQwords = bits == 8 ? 64 : 4;
    uint32_t qwords = (bitmap->numColors + 3) / 4;
    if (qwords > maxQwords) qwords = maxQwords;
    s->pbitbltbuf.data = bitbltbuf(palAdr, 1, 0);
    s->ptrxpos.data = 0;
    s->ptrxreg.data = bits == 8 ? trxreg(16, 16) : trxreg(8, 2);
    s->ptrxdir.data = 0;
    s->pgiftag1 = imageTag(qwords);
    s->ptag1 = dmaTag(kDmaRefe, qwords, bitmap->coldata);
    ovDmaAddDmaTask(busAddr(&s->ptag0), 2, kChcrGif);
  }

  // The exponents are worked out when both are still zero and then kept in the bitmap; values
  // already there are used as they stand.
  if (bitmap->deviceInfo[0] == 0 && bitmap->deviceInfo[1] == 0) {
    bitmap->deviceInfo[0] = ovTextureExponent(bitmap->width);
    bitmap->deviceInfo[1] = ovTextureExponent(bitmap->height);
  }
  ov_texture_handle& h = s->handle;
  h.width = static_cast<uint16_t>(c.width);
  h.height = static_cast<uint16_t>(c.height);
  h.texAdr = at;
  h.zBuffAddr = 0;
  h.palAdr = palAdr;
  h.bufWidth = static_cast<uint16_t>(c.pagesWide);
  h.width2 = static_cast<uint16_t>(bitmap->deviceInfo[0]);
  h.height2 = static_cast<uint16_t>(bitmap->deviceInfo[1]);
  h.texType = static_cast<uint16_t>(c.pixelMode);
  h.flags = 1;
  h.pad = 0;
  h.texData = bitmap->pixdata;
  countSetup();
  ovTextureBasePtr = at + c.blockSize;
  return &h;
}

// Only reserves blocks: no DMA task is queued and the area is not cleared here.
ov_texture_handle* ovTextureCreateRenderBuffer(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                               uint32_t withZBuffer) {
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
      (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    x_printf("ovTextureCreateRenderBuffer: a %u x %u %u-bit render target is not possible; refused\n", width, height,
             bitsPerPixel);
    return nullptr;
  }
  _ov_texture_configure c{};
  c.bitsPerPixel = bitsPerPixel;
  c.bitsPerPixelZ = withZBuffer ? bitsPerPixel : 0;
  c.width = width;
  c.height = height;
  if (!ovTextureConfigure(&c) || c.blockSize > kRingBlocks) {
    x_printf("ovTextureCreateRenderBuffer: a %u x %u render target needs more blocks than the ring's %u; refused\n",
             width, height, kRingBlocks);
    return nullptr;
  }
  _ov_texture_setup* s = takeSetup("ovTextureCreateRenderBuffer");
  if (s == nullptr) return nullptr;
  // Frame buffers start on a page: the next boundary, a whole page on when already on one.
  const uint32_t paged = (ovTextureBasePtr / 32 + 1) * 32;
  const uint32_t at = placeInRing(paged, c.blockSize);
  ovTextureMarkVramUsed(at, at + c.blockSize, 0, &s->handle);
  ov_texture_handle& h = s->handle;
  h.width = static_cast<uint16_t>(width);
  h.height = static_cast<uint16_t>(height);
  h.texAdr = at;
  h.zBuffAddr = withZBuffer ? at + c.zbufferOffset : 0;
  h.palAdr = 0;
  h.bufWidth = static_cast<uint16_t>(c.pagesWide);
  h.width2 = static_cast<uint16_t>(ovTextureExponent(width));
  h.height2 = static_cast<uint16_t>(ovTextureExponent(height));
  h.texType = static_cast<uint16_t>(c.pixelMode);
  h.flags = 1;
  h.pad = 0;
  h.texData = 0;
  countSetup();
  ovTextureBasePtr = at + c.blockSize;
  return &h;
}

ov_texture_handle* ovTextureDisplayBuffer() {
  // One shared handle, filled again at each call, so changes made through an earlier pointer are
  // lost. The exponents 9 and 8 match 512 x 256, while the buffer width of 10 units is 640 pixels.
  g_displayBuffer = {512, 256, 0x2940, 0, 0, 10, 9, 8, 0, 1, 0, 0};
  return &g_displayBuffer;
}
