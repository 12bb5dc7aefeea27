/*
 * Checks geometry blocks and turns their stored offsets into console addresses in place.
 * geoValidate walks the layout that ovEngineInitGeo relies on: header, materials, material table,
 * then the embedded bitmaps one after another, stopping at the first range that does not fit. It
 * belongs before the fix-up, which tests no bounds itself. The header's xref holds the block's own
 * address as the mark of a finished fix-up, while a side table remembers which materials own a
 * bitmap. The accessors then hand out pointers into the block, not copies of its tables.
 */
#include "engine/geometry/geo_block.h"

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "engine/base/device_table.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/host_allocator.h"
#include "platform/vu/geo_payload.h"

namespace {

constexpr int32_t kMaxMaterials = 1024;

_FS_GEO_HEADER* header(void* block) { return static_cast<_FS_GEO_HEADER*>(block); }
const _FS_GEO_HEADER* header(const void* block) { return static_cast<const _FS_GEO_HEADER*>(block); }

// Rounds up to a multiple of four, so 5 materials take 8 slots. With 4-byte slots and a table that
// starts on a quadword, the first bitmap then starts on a quadword too.
uint32_t tableSlots(int32_t materials) { return (static_cast<uint32_t>(materials) + 3u) & ~3u; }

bool isStrip(uint16_t type) { return (type & (kGeoStrips | kGeoStripsVu0)) != 0; }

template <typename T>
T readAt(const uint8_t* base, uint64_t offset) {
  T v;
  std::memcpy(&v, base + offset, sizeof v);
  return v;
}

// Walks a block's byte ranges; the first failure prints its line.
class Checker {
 public:
  Checker(const void* block, uint64_t size) : b_(static_cast<const uint8_t*>(block)), size_(size) {}
  bool fail(const char* what, uint64_t at) {
    x_printf("geoValidate: %s at byte %llu of a %llu-byte block; refused\n", what,
             static_cast<unsigned long long>(at), static_cast<unsigned long long>(size_));
    return false;
  }
  // Compares with the room left instead of adding, so a large size cannot wrap: at 90, 20 bytes
  // with end 100 fail because 20 exceeds 10. Testing at <= end first keeps end - at from wrapping.
  bool within(uint64_t at, uint64_t bytes, uint64_t end) const { return at <= end && bytes <= end - at; }
  const uint8_t* b_;
  uint64_t size_;
};

bool checkBitmaps(Checker& c, const _FS_GEO_HEADER& h) {
  const uint64_t table = h.materialOffset;
  uint64_t at = table + 4ull * tableSlots(h.numMaterials);
  for (int32_t i = 0; i < h.numMaterials; ++i) {
    // An empty slot has no bitmap in the block, so the position does not move.
    if (readAt<uint32_t>(c.b_, table + 4ull * i) == 0) continue;
    if (at % 16 != 0) return c.fail("bitmap not quadword-aligned", at);
    if (!c.within(at, 64, c.size_)) return c.fail("bitmap header past the end", at);
    _FS_BITMAP bm = readAt<_FS_BITMAP>(c.b_, at);
    if (std::memcmp(bm.id, kFsBitmapId, kFsBitmapIdChars) != 0) return c.fail("material bitmap without its identifier", at);
    const uint32_t bits = bm.bitsPerPixel;
    if (bm.width == 0 || bm.height == 0 || bm.width > 1024 || bm.height > 1024 ||
        (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
      return c.fail("material bitmap of a size or depth the engine does not draw", at);
    uint64_t pixels;
    // Small values are offsets from the end of the 64-byte bitmap header: 16 in a bitmap at byte
    // 1024 puts the pixels at 1104.
    if (bm.pixdata < 0x80) {
      pixels = at + 64 + bm.pixdata;
    } else {  // fixed up already: it must point into this block
      const uint32_t base = busAddr(c.b_);
      if (bm.pixdata < base) return c.fail("material bitmap's pixels outside the block", at);
      pixels = bm.pixdata - base;
    }
    const uint64_t pixelBytes = uint64_t{bm.width} * bm.height * bits / 8;
    uint64_t after = pixels + pixelBytes;
    if (bm.palettized) {
      if (bits > 8 || bm.numColors == 0 || bm.numColors > 256) return c.fail("material bitmap's palette", at);
      after += 4ull * bm.numColors;
    }
    if (!c.within(pixels, after - pixels, c.size_)) return c.fail("material bitmap's pixels past the end", at);
    // The next bitmap follows without padding, so 5 colours (20 bytes) after pixels that end on a
    // quadword fail the alignment test if another bitmap comes next.
    at = after;
  }
  return true;
}

// A plain block's material packets: each header, packet and sub-packet inside [160, end).
bool checkPlainMaterials(Checker& c, const _FS_GEO_HEADER& h, uint64_t end) {
  uint64_t at = sizeof(_FS_GEO_HEADER);
  for (int32_t i = 0; i < h.numMaterials; ++i) {
    if (!c.within(at, kGeoMaterialHeaderBytes, end)) return c.fail("material header past the material table", at);
    const _FS_TRILIST_HEADER tri = readAt<_FS_TRILIST_HEADER>(c.b_, at);
    const uint32_t qwc = readAt<uint32_t>(c.b_, at + 16);
    const uint64_t packet = at + kGeoMaterialHeaderBytes;
    if (qwc == 0 || qwc > 0xFFFF || !c.within(packet, 16ull * qwc, end)) return c.fail("material packet size", at);
    if (tri.numPackets <= 0 || tri.numTriangles < 0 || tri.numVerts < 0) return c.fail("material counts", at);
    const uint64_t packetEnd = packet + 16ull * qwc;
    uint64_t sub = packet;
    for (int32_t k = 0; k < tri.numPackets; ++k) {
      if (!c.within(sub, 16, packetEnd)) return c.fail("sub-packet record past its packet", sub);
      const _FS_SUBPACKETINFO info = readAt<_FS_SUBPACKETINFO>(c.b_, sub);
      const uint64_t data = sub + 16;
      // The size counts from the end of the 16-byte record: a record at 256 with size 96 has its
      // data at 272 and its successor at 368. Requiring a positive size also keeps the walk moving
      // forward.
      if (info.offsetToNextSubPacket <= 0 || info.offsetToNextSubPacket % 16 != 0 ||
          info.offsetToNextSubPacket >= (1 << 24) || !c.within(data, static_cast<uint64_t>(info.offsetToNextSubPacket), packetEnd))
        return c.fail("sub-packet size", sub);
      if (info.offsetToSubPacketGeometry < 8 || info.offsetToSubPacketGeometry >= info.offsetToNextSubPacket ||
          info.offsetToExecuteVifCommand < 0 || info.offsetToExecuteVifCommand % 4 != 0 ||
          info.offsetToExecuteVifCommand >= info.offsetToNextSubPacket || info.offsetToSubPacketGeometry % 4 != 0)
        return c.fail("sub-packet offsets", sub);
      sub = data + static_cast<uint64_t>(info.offsetToNextSubPacket);
    }
    // Steps by the packet's own size, since its sub-packets may end before it does.
    at = packetEnd;
  }
  return true;
}

// A strip block: bones, then per material its strip groups and their two-part sub-packets.
bool checkStripMaterials(Checker& c, const _FS_GEO_HEADER& h, uint64_t end) {
  uint64_t at = sizeof(_FS_GEO_HEADER);
  if (!c.within(at, 16, end)) return c.fail("bone count past the material table", at);
  const uint32_t bones = readAt<uint32_t>(c.b_, at);
  if (bones > kGeoMaxBones) return c.fail("more bones than a strip block may have", at);
  at += 16;
  if (!c.within(at, 64ull * bones, end)) return c.fail("bones past the material table", at);
  at += 64ull * bones;
  const bool vu0 = (h.geoType & kGeoStripsVu0) != 0;
  for (int32_t i = 0; i < h.numMaterials; ++i) {
    if (!c.within(at, 16, end)) return c.fail("material header past the material table", at);
    const _FS_TRILIST_HEADER tri = readAt<_FS_TRILIST_HEADER>(c.b_, at);
    if (tri.numPackets < 0 || tri.numPackets > 0xFFFF) return c.fail("strip group count", at);
    uint64_t rec = at + 16;
    for (int32_t g = 0; g < tri.numPackets; ++g) {
      if (!c.within(rec, 20, end)) return c.fail("strip group past the material table", rec);
      const uint32_t subCount = readAt<uint16_t>(c.b_, rec + 16);
      const uint32_t groupBones = readAt<uint16_t>(c.b_, rec + 18);
      // The group header opens the first sub-packet's data: two 16-bit counts, then two bytes per
      // bone. With 3 bones it takes 10 bytes, so the quadword-aligned geometry of that sub-packet
      // can begin no earlier than 16.
      const uint64_t groupHeader = 4 + 2ull * groupBones;
      if (subCount == 0 || !c.within(rec + 16, groupHeader, end)) return c.fail("strip group header", rec);
      for (uint32_t k = 0; k < subCount; ++k) {
        if (!c.within(rec, 16, end)) return c.fail("strip sub-packet record past the material table", rec);
        const _FS_SUBPACKETINFO info = readAt<_FS_SUBPACKETINFO>(c.b_, rec);
        const uint64_t data = rec + 16;
        // In a strip block these two fields are used as byte sizes: the first part starts at the
        // geometry offset and the second directly after it.
        const int32_t first = info.offsetToExecuteVifCommand, second = info.pad2;
        if (info.offsetToNextSubPacket <= 0 || info.offsetToNextSubPacket % 16 != 0 || info.offsetToSubPacketGeometry < 0 ||
            info.offsetToSubPacketGeometry % 16 != 0 || first < 16 || first % 16 != 0 || second < 16 || second % 16 != 0 ||
            (k == 0 && static_cast<uint64_t>(info.offsetToSubPacketGeometry) < groupHeader))
          return c.fail("strip sub-packet offsets", rec);
        const uint64_t geometry = data + static_cast<uint64_t>(info.offsetToSubPacketGeometry);
        // Both parts and the whole data must end before the material table, and the parts must
        // also stay inside their own data so they cannot run into the next record. Each part's
        // quadword count has to fit 16 bits.
        if (!c.within(geometry, static_cast<uint64_t>(first) + static_cast<uint64_t>(second), end) ||
            !c.within(data, static_cast<uint64_t>(info.offsetToNextSubPacket), end) ||
            static_cast<uint64_t>(info.offsetToSubPacketGeometry) + first + second >
                static_cast<uint64_t>(info.offsetToNextSubPacket) ||
            first / 16 > 0xFFFF || second / 16 > 0xFFFF)
          return c.fail("strip sub-packet past the material table", rec);
        if (vu0) {
          // The vertex count is in bits 16 to 23 of the first part's fourth word. With n = 24 the
          // first part needs 16 * (3 * 24 + 3) = 1200 bytes, and with 2 tags the second needs 16 *
          // 4 + 48 * 24 = 1216.
          const uint32_t n = (readAt<uint32_t>(c.b_, geometry + 12) >> 16) & 0xFF;
          const uint64_t secondAt = geometry + static_cast<uint64_t>(first);
          const uint32_t tags = readAt<uint32_t>(c.b_, secondAt + 12);
          if (n == 0 || n > geo::kMaxVu0Verts || static_cast<uint64_t>(first) < 16ull * (3 * n + 3) || tags > geo::kMaxTags ||
              16ull * (2 + tags) + 48ull * n > static_cast<uint64_t>(second))
            return c.fail("VU0 strip sub-packet's vertex count", rec);
        }
        rec = data + static_cast<uint64_t>(info.offsetToNextSubPacket);
      }
    }
    // No total size is stored for a strip material; the next one starts where the last sub-packet
    // ended.
    at = rec;
  }
  return true;
}

// Which materials of a fixed-up block own an embedded bitmap, by block address.
// The game points material slots at textures of its own between fix-ups, so
// a slot's value cannot tell a later fix-up where the block's bitmaps belong;
// the first fix-up of a block at an address records it here (kept off the
// engine heap, so memory reports show only the program's blocks).
using PresenceMask = std::vector<uint8_t, HostAllocator<uint8_t>>;
using PresenceMap = std::map<uint32_t, PresenceMask, std::less<uint32_t>,
                             HostAllocator<std::pair<const uint32_t, PresenceMask>>>;
// Entries are not erased here; a fresh block at a reused address gets its mask overwritten in
// ovEngineInitGeo.
PresenceMap& bitmapPresence() {
  static PresenceMap map;
  return map;
}

}  // namespace

bool geoValidate(const void* block, uint64_t size) {
  Checker c(block, size);
  if (block == nullptr) return c.fail("no block", 0);
  if (reinterpret_cast<uintptr_t>(block) % 16 != 0) return c.fail("block not quadword-aligned", 0);
  if (size < sizeof(_FS_GEO_HEADER)) return c.fail("block shorter than its header", 0);
  const _FS_GEO_HEADER h = readAt<_FS_GEO_HEADER>(c.b_, 0);
  if (h.numMaterials < 0 || h.numMaterials > kMaxMaterials) return c.fail("material count", 4);
  if (h.materialOffset < sizeof(_FS_GEO_HEADER) || h.materialOffset % 16 != 0 ||
      !c.within(h.materialOffset, 4ull * tableSlots(h.numMaterials), size))
    return c.fail("material table", 12);
  // The negated comparison refuses a NaN as well as zero and negative scales.
  if (!(h.scaleXYZ > 0.0f) || h.scaleXYZ > 1e6f) return c.fail("scale", 16);
  // Before the fix-up this is an offset, afterwards an address that may well exceed the size. The
  // larger value is accepted only when xref shows the block was fixed up at this address.
  if (h.vertexInfoOffset > size && h.xref != busAddr(block)) return c.fail("vertex information offset", 24);
  const bool ok = isStrip(h.geoType) ? checkStripMaterials(c, h, h.materialOffset)
                                     : checkPlainMaterials(c, h, h.materialOffset);
  return ok && checkBitmaps(c, h);
}

void ovEngineInitGeo(void* block) {
  if (block == nullptr) return;
  _FS_GEO_HEADER* h = header(block);
  const uint32_t self = busAddr(block);
  auto* base = static_cast<uint8_t*>(block);
  uint32_t* table = reinterpret_cast<uint32_t*>(base + h->materialOffset);
  PresenceMask& present = bitmapPresence()[self];
  // The base may be added only once, and xref guards that. A block that has been fixed up must
  // stay where it is: at another address xref would not match and vertexInfoOffset would be
  // shifted again.
  if (h->xref != self) {  // read afresh: the slots still say which materials own a bitmap
    h->vertexInfoOffset += self;
    h->xref = self;
    present.assign(static_cast<std::size_t>(h->numMaterials), 0);
    for (int32_t i = 0; i < h->numMaterials; ++i) present[static_cast<std::size_t>(i)] = table[i] != 0;
  }
  uint8_t* next = base + h->materialOffset + 4 * tableSlots(h->numMaterials);
  for (int32_t i = 0; i < h->numMaterials; ++i) {
    // A block whose xref already matches but which has no record gets an empty mask, and its slots
    // decide instead.
    const bool recorded = static_cast<std::size_t>(i) < present.size();
    if (!(recorded ? present[static_cast<std::size_t>(i)] != 0 : table[i] != 0)) {
      // Empties a slot that was pointed at an outside texture, because this material has no bitmap
      // of its own to return to.
      if (recorded) table[i] = 0;
      continue;
    }
    auto* bm = reinterpret_cast<_FS_BITMAP*>(next);
    // The address comes from the walk, not from the old slot value, so a slot that was pointed
    // elsewhere gets its embedded bitmap back.
    table[i] = busAddr(bm);
    if (bm->pixdata < 0x80) bm->pixdata = busAddr(next + 64 + bm->pixdata);
    if (bm->palettized) {
      // Indexed pixels take half a byte or one byte each and the colours follow at once: 64 x 32
      // at 4 bits is 1024 bytes, so coldata becomes pixdata + 1024.
      const uint32_t pixels = bm->bitsPerPixel == 4 ? bm->width * bm->height / 2 : bm->width * bm->height;
      bm->coldata = bm->pixdata + pixels;
      next = static_cast<uint8_t*>(busPtr(bm->coldata)) + 4 * bm->numColors;
    } else {
      next = static_cast<uint8_t*>(busPtr(bm->pixdata)) + bm->width * bm->height * (bm->bitsPerPixel / 8u);
    }
  }
}

const _BBOX* ovEngineGetGeoBoundingBox(const void* block) { return block ? &header(block)->bBox : nullptr; }

uint32_t* ovEngineGetGeoMaterialTbl(void* block) {
  return block ? reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block) + header(block)->materialOffset) : nullptr;
}

int32_t ovEngineGetGeoNumMaterials(const void* block) { return block ? header(block)->numMaterials : 0; }

// Returns 0 and leaves out untouched when the block has no skeleton. The count is copied, but
// boneArray points into the block and is good only as long as the block is.
int ovEngineGetSkeleton(const void* block, _geo_skeleton* out) {
  if (block == nullptr || out == nullptr || !(header(block)->geoType & kGeoSkeleton)) return 0;
  auto* base = static_cast<uint8_t*>(const_cast<void*>(block));
  std::memcpy(&out->boneCount, base + sizeof(_FS_GEO_HEADER), 4);
  out->boneArray = reinterpret_cast<_geo_bone*>(base + sizeof(_FS_GEO_HEADER) + 16);
  return 1;
}

// Call it after ovEngineInitGeo: until then a nonzero slot only marks that a bitmap exists and is
// no address to follow.
_FS_BITMAP* geoMaterialBitmap(void* block, int32_t i) {
  if (block == nullptr || i < 0 || i >= header(block)->numMaterials) return nullptr;
  const uint32_t slot = ovEngineGetGeoMaterialTbl(block)[i];
  return slot != 0 ? static_cast<_FS_BITMAP*>(busPtr(slot)) : nullptr;
}

// Plain materials start right after the 160-byte header. A strip block has its bone count and
// bones first, so with 3 bones they start at 160 + 16 + 192 = 368. The block must not be null.
uint8_t* geoFirstMaterial(void* block) {
  auto* base = static_cast<uint8_t*>(block);
  if (!isStrip(header(block)->geoType)) return base + sizeof(_FS_GEO_HEADER);
  uint32_t bones;
  std::memcpy(&bones, base + sizeof(_FS_GEO_HEADER), 4);
  return base + sizeof(_FS_GEO_HEADER) + 16 + 64 * bones;
}
