/*
 * Validates a screen resource file held in memory and reports each fault with a file offset and a
 * reason. The header goes first, because the other passes take their offsets and row counts from
 * it. Sprites, languages and fonts are then checked row by row, and each screen's node tree is
 * walked into a table of its nodes. Links inside a screen and instance looks that cross screens
 * are resolved against those tables, so the instance pass has to come after the last walk. The
 * file is only read, and one fault of any kind makes the result false.
 */
#include "ui/resource_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/frame/texture_memory.h"
#include "engine/text/font.h"
#include "ui/resource_format.h"

namespace {

// The span of the texture memory ring in blocks, used as the upper limit for a single sprite.
constexpr uint32_t kRingBlocks = kOvTextureMemTop - kOvTextureMemBottom;

// Copies the bytes out, so the offset needs no alignment for T. There is no bounds check here: the
// caller must already have shown that offset plus the size of T lies inside the file.
template <typename T>
T readAt(const uint8_t* file, uint64_t offset) {
  T v;
  std::memcpy(&v, file + offset, sizeof v);
  return v;
}

// Taking a signed 64-bit value lets zero and negative sides fail on the first test. A power of two
// shares no bit with its predecessor: 64 & 63 is 0, while 48 & 47 is 32 and is refused.
bool powerOfTwo(int64_t v, int64_t max) { return v >= 1 && v <= max && (v & (v - 1)) == 0; }
// Works for a multiple that is not a power of two as well; 130 to 16 gives 145 / 16 = 9, times 16
// = 144.
uint64_t roundUp(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

// One block's nodes, as the walk found them (offsets within the block).
struct NodeInfo {
  // Relative to the block, so the file position is the screen's fileStart plus this.
  uint32_t at;
  uint16_t type;
  int32_t firstChild = -1;  // index into the screen's nodes
  int32_t next = -1;
};
struct ScreenWalk {
  // Set once the whole tree has been walked without a fault. While it is false, nodes and nodeAt
  // may be empty or partly filled and must not be followed.
  bool sound = false;
  uint64_t fileStart = 0;  // the block's file offset
  uint32_t size = 0;
  // References in the file count from the first screen's block, so subtracting this turns one into
  // an offset within this block.
  int64_t base = 0;             // block offset from the first block
  std::vector<int32_t> nodeAt;  // per 4-byte word: index of the node starting there, -1
  std::vector<NodeInfo> nodes;
};

// Holds the state of one check. The passes share the header copy, the font row stride and the
// per-screen walks, and each of them reports through fail().
class Checker {
 public:
  Checker(const uint8_t* file, uint32_t size, SmCheckReport* report) : f_(file), size_(size), report_(report) {
    if (report_ != nullptr) report_->count = 0;
  }

  bool run();

 private:
  // The format is argument 3 for the attribute because the hidden this pointer counts as argument
  // 1.
  void fail(uint64_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
  uint32_t word(int w) const { return h_.word[w]; }
  uint64_t sectionEnd(uint32_t start) const;
  bool checkHeader();
  bool checkTable(int offsetWord, int sizeWord, uint32_t rowBytes, const char* name);
  void checkSprites();
  void checkLanguages();
  void checkFonts();
  void checkGlyphFont(int index, const _sm_font_row& row, uint64_t rowAt);
  void walkScreen(int id);
  bool walkNodes(int id, ScreenWalk& s);
  void checkScreenRefs(int id, ScreenWalk& s);
  void checkInstances();
  bool instanceCycleFrom(int screen, int node, std::vector<std::vector<uint8_t>>& colour);
  // Node index of a file-space reference within screen `id`, -1 with a reason when it names no node.
  int32_t resolve(const ScreenWalk& s, uint32_t ref, const char** why) const;

  // Borrowed from the caller, and must stay valid for as long as the checker runs.
  const uint8_t* f_;
  uint32_t size_;
  SmCheckReport* report_;
  int issues_ = 0;
  _sm_file_header h_{};
  // The stride of the font table, which depends on the file version. It is a divisor in
  // checkFonts, so checkHeader has to set it first.
  uint32_t fontRowBytes_ = 0;
  int nScreens_ = 0;
  // Indexed by screen id and sized before the first walk.
  std::vector<ScreenWalk> screens_;
};

void Checker::fail(uint64_t offset, const char* format, ...) {
  // Counted apart from the report, so the verdict is the same when the caller passes none.
  ++issues_;
  if (report_ == nullptr) return;
  if (report_->count < kSmCheckMaxIssues) {
    SmCheckIssue& i = report_->issues[report_->count];
    i.offset = static_cast<uint32_t>(offset);
    va_list args;
    va_start(args, format);
    std::vsnprintf(i.reason, sizeof i.reason, format, args);
    va_end(args);
  }
  // Goes on counting after the issue array is full, so count can exceed kSmCheckMaxIssues; a
  // reader must limit its loop to the entries stored.
  ++report_->count;
}

// A section without a size runs to the next section that starts after it, or to the end of the file.
uint64_t Checker::sectionEnd(uint32_t start) const {
  static constexpr int kOffsets[] = {kSmSpriteTable, kSmFontTable,   kSmPageTable,  kSmGlyphMetrics, kSmLanguageTable,
                                     kSmStringData,  kSmScreenTable, kSmScreenData, kSmSpriteData,   kSmFontData};
  uint64_t end = size_;
  // Header offsets may come in any order, so the nearest larger one is searched for. With start
  // 1000 and others at 400, 1600 and 2400, the end is 1600. Sections that share a start are
  // skipped by the strict comparison and get the same end.
  for (int w : kOffsets)
    if (word(w) > start && word(w) < end) end = word(w);
  return end;
}

bool Checker::checkHeader() {
  if (size_ < sizeof(_sm_file_header)) {
    fail(0, "file of %u bytes is shorter than its 88-byte header", size_);
    return false;
  }
  std::memcpy(&h_, f_, sizeof h_);
  if (h_.version != kSmVersionGlyphFonts && h_.version != kSmVersionEngineFonts) {
    fail(0, "unknown version 0x%08X", h_.version);
    return false;
  }
  fontRowBytes_ = h_.version == kSmVersionEngineFonts ? sizeof(_sm_font_row_named) : sizeof(_sm_font_row);
  bool ok = true;
  static constexpr int kOffsets[] = {kSmSpriteTable, kSmFontTable,   kSmPageTable,  kSmGlyphMetrics, kSmLanguageTable,
                                     kSmStringData,  kSmScreenTable, kSmScreenData, kSmSpriteData,   kSmFontData};
  for (int w : kOffsets) {
    // An offset equal to the file size passes, which allows an empty section at the very end.
    if (word(w) > size_) {
      // Header word w lies after the 4-byte version, hence byte 4 + 4 * w; word 3 is at byte 16.
      fail(4 + 4 * w, "header word %d: offset %u is past the end of the file (%u bytes)", w, word(w), size_);
      ok = false;
    }
  }
  // Rows give pixel offsets relative to these sections and are tested for 16-alignment on their
  // own. Only with an aligned section start does the sum stay aligned in the file.
  for (int w : {kSmSpriteData, kSmFontData}) {
    if (word(w) % 16 != 0) {
      fail(4 + 4 * w, "header word %d: section offset %u is not 16-aligned", w, word(w));
      ok = false;
    }
  }
  if (!ok) return false;
  // The &= form does not short-circuit, so every table is tested and several bad ones are reported
  // in one go.
  ok &= checkTable(kSmSpriteTable, kSmSpriteTableSize, sizeof(_sm_sprite_row), "sprite");
  ok &= checkTable(kSmFontTable, kSmFontTableSize, fontRowBytes_, "font");
  ok &= checkTable(kSmPageTable, kSmPageTableSize, 4, "glyph-page");
  ok &= checkTable(kSmLanguageTable, kSmLanguageTableSize, sizeof(_sm_language_row), "language");
  ok &= checkTable(kSmScreenTable, kSmScreenTableSize, sizeof(_sm_screen_row), "screen");
  ok &= checkTable(kSmStringData, kSmStringDataSize, 1, "string data");
  return ok;
}

// Once this passes, the size divided by rowBytes is the exact row count and each of those rows can
// be read without another bounds check.
bool Checker::checkTable(int offsetWord, int sizeWord, uint32_t rowBytes, const char* name) {
  const uint32_t bytes = word(sizeWord);
  if (bytes % rowBytes != 0) {
    fail(4 + 4 * sizeWord, "%s table size %u is not whole %u-byte rows", name, bytes, rowBytes);
    return false;
  }
  // Widened to 64 bits because the sum of two 32-bit header words could wrap and look small.
  if (uint64_t{word(offsetWord)} + bytes > size_) {
    fail(4 + 4 * sizeWord, "%s table (%u bytes at %u) runs past the end of the file", name, bytes, word(offsetWord));
    return false;
  }
  return true;
}

// Each sprite reports at most one fault. The tests build on each other: the sides and depth must
// be valid before the byte count is computed from them.
void Checker::checkSprites() {
  const int n = static_cast<int>(word(kSmSpriteTableSize) / sizeof(_sm_sprite_row));
  const uint64_t start = word(kSmSpriteData);
  const uint64_t end = n > 0 ? sectionEnd(word(kSmSpriteData)) : start;
  for (int i = 0; i < n; ++i) {
    const uint64_t at = word(kSmSpriteTable) + uint64_t{sizeof(_sm_sprite_row)} * i;
    const auto r = readAt<_sm_sprite_row>(f_, at);
    const int bits = r.bitsPerPixel;
    if (bits != 4 && bits != 8 && bits != 16 && bits != 32) {
      fail(at + 8, "sprite %d: %d bits per pixel cannot be drawn (4, 8, 16 or 32)", i, bits);
      continue;
    }
    if (!powerOfTwo(r.width, 512) || !powerOfTwo(r.height, 512)) {
      fail(at + 10, "sprite %d: %d x %d is not power-of-two sides up to 512", i, r.width, r.height);
      continue;
    }
    _ov_texture_configure c{};
    c.bitsPerPixel = static_cast<uint32_t>(bits);
    c.width = static_cast<uint32_t>(r.width);
    c.height = static_cast<uint32_t>(r.height);
    // The configure call works out the texture's size in blocks, so blockSize is read only after
    // it has succeeded.
    if (!ovTextureConfigure(&c) || c.blockSize > kRingBlocks) {
      fail(at + 10, "sprite %d: %d x %d at %d bits does not fit the texture ring", i, r.width, r.height, bits);
      continue;
    }
    // Only 4 and 8 bit sprites are indexed, and they must have a full palette of 16 or 256; the
    // direct colour depths must state 0.
    const int want = bits == 4 ? 16 : bits == 8 ? 256 : 0;
    if (r.paletteEntries != want) {
      fail(at + 14, "sprite %d: %d palette entries for %d bits per pixel (want %d)", i, r.paletteEntries, bits, want);
      continue;
    }
    // The +7 rounds bits up to whole bytes, then the total goes up to 16. An 8 x 2 sprite at 4
    // bits is 64 bits, 8 bytes, and so needs 16 in the section.
    const uint64_t pixelBytes = roundUp((uint64_t(r.width) * uint64_t(r.height) * uint64_t(bits) + 7) / 8, 16);
    if (r.pixelOffset < 0 || r.pixelOffset % 16 != 0 || start + uint64_t(r.pixelOffset) + pixelBytes > end) {
      fail(at + 20, "sprite %d: pixels (%llu bytes at %d) are not 16-aligned inside the sprite data section", i,
           static_cast<unsigned long long>(pixelBytes), r.pixelOffset);
      continue;
    }
    if (want != 0) {
      // Sprite palettes take 4 bytes an entry, so 64 or 1,024 bytes.
      const uint64_t paletteBytes = 4u * static_cast<uint64_t>(want);
      if (r.paletteOffset < 0 || r.paletteOffset % 16 != 0 || start + uint64_t(r.paletteOffset) + paletteBytes > end) {
        fail(at + 24, "sprite %d: palette at %d is not 16-aligned inside the sprite data section", i, r.paletteOffset);
      }
    }
  }
}

void Checker::checkLanguages() {
  const int n = static_cast<int>(word(kSmLanguageTableSize) / sizeof(_sm_language_row));
  // Starting at 0 makes the order test refuse a negative first offset too, so the unsigned cast in
  // the next comparison keeps its value. Equal offsets are accepted.
  int32_t previous = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t at = word(kSmLanguageTable) + uint64_t{sizeof(_sm_language_row)} * i;
    const auto r = readAt<_sm_language_row>(f_, at);
    if (r.offset < previous || uint32_t(r.offset) > word(kSmStringDataSize) || r.count < 0) {
      fail(at, "language %d: strings at %d (count %d) lie outside the string data or out of order", i, r.offset,
           r.count);
      return;
    }
    previous = r.offset;
  }
}

void Checker::checkFonts() {
  const int n = static_cast<int>(word(kSmFontTableSize) / fontRowBytes_);
  const uint64_t dataStart = word(kSmFontData);
  const uint64_t dataEnd = n > 0 ? sectionEnd(word(kSmFontData)) : dataStart;
  uint64_t pages = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t at = word(kSmFontTable) + uint64_t{fontRowBytes_} * i;
    // Both row layouts begin with these fields; only the stride differs, and the named form has
    // its name directly after them.
    const auto r = readAt<_sm_font_row>(f_, at);
    if (r.pages < 1 || r.pages > 64) {
      fail(at + 14, "font %d: %d colour pages (1 to 64)", i, r.pages);
      // Leaves the whole font check, not just this row: the page total and the palette loop below
      // need valid page and palette counts from every font.
      return;
    }
    if (r.paletteEntries < 0 || r.paletteEntries > 256) {
      fail(at + 8, "font %d: %d palette entries (0 to 256)", i, r.paletteEntries);
      return;
    }
    // Added before the data block tests, so a font that fails those still counts towards the page
    // table size.
    pages += uint64_t(r.pages);
    if (r.dataSize < 0 || r.pixelOffset < 0 || r.pixelOffset % 16 != 0 ||
        dataStart + uint64_t(r.pixelOffset) + uint64_t(r.dataSize) > dataEnd) {
      fail(at + 24, "font %d: data block (%d bytes at %d) is not 16-aligned inside the font data section", i,
           r.dataSize, r.pixelOffset);
      continue;
    }
    if (h_.version == kSmVersionEngineFonts) {
      const char* name = reinterpret_cast<const char*>(f_ + at + sizeof(_sm_font_row));
      if (std::memchr(name, 0, kSmFontNameBytes) == nullptr) {
        fail(at + sizeof(_sm_font_row), "font %d: name is not zero-terminated within 128 bytes", i);
        continue;
      }
      if (uint32_t(r.dataSize) < kFontHeaderBytes) {
        fail(at + 28, "font %d: data block of %d bytes is under the 1,664-byte font header", i, r.dataSize);
        continue;
      }
      const uint64_t image = dataStart + uint64_t(r.pixelOffset);
      const auto d = readAt<_font_data>(f_, image);
      // Header, one byte per bitmap pixel and the palette bytes. A 256 x 128 bitmap with a
      // 1,024-byte palette needs 1,664 + 32,768 + 1,024 = 35,456.
      const uint64_t need = uint64_t{kFontHeaderBytes} + uint64_t{d.bitmapWidth} * d.bitmapHeight + d.clutSize;
      if (need > uint64_t(r.dataSize)) {
        fail(image, "font %d: its %u x %u bitmap and palette run past its %d-byte block", i, d.bitmapWidth,
             d.bitmapHeight, r.dataSize);
      }
    } else {
      checkGlyphFont(i, r, at);
    }
  }
  // The table has one entry for each page of each font, in font order. This equality is what keeps
  // the reads in the loop below inside the table.
  if (word(kSmPageTableSize) / 4 != pages) {
    fail(4 + 4 * kSmPageTableSize, "glyph-page table holds %u entries for %llu pages", word(kSmPageTableSize) / 4,
         static_cast<unsigned long long>(pages));
    return;
  }
  // Page palettes: 16-bit colours, 2 x entries bytes rounded up to 8.
  uint64_t page = 0;
  // The page index runs on across fonts: if font 0 has 2 pages, page 0 of font 1 is entry 2. A
  // font without a palette still uses up its entries, but their offsets are not tested.
  for (int i = 0; i < n; ++i) {
    const auto r = readAt<_sm_font_row>(f_, word(kSmFontTable) + uint64_t{fontRowBytes_} * i);
    const uint64_t bytes = roundUp(2u * uint64_t(r.paletteEntries), 8);
    for (int p = 0; p < r.pages; ++p, ++page) {
      const uint64_t at = word(kSmPageTable) + 4 * page;
      const uint32_t off = readAt<uint32_t>(f_, at);
      if (bytes != 0 && dataStart + off + bytes > dataEnd) {
        fail(at, "font %d: page %d palette at %u runs past the font data section", i, p, off);
      }
    }
  }
}

// The block itself was checked against the font data section by the caller.
void Checker::checkGlyphFont(int index, const _sm_font_row& row, uint64_t rowAt) {
  const uint64_t metricsStart = word(kSmGlyphMetrics);
  const uint64_t metricsEnd = sectionEnd(word(kSmGlyphMetrics));
  const uint64_t bytes = uint64_t{sizeof(_sm_glyph_metrics)} * kSmGlyphsPerPage;
  if (row.metricsOffset < 0 || metricsStart + uint64_t(row.metricsOffset) + bytes > metricsEnd) {
    fail(rowAt + 20, "font %d: metrics block at %d runs past the glyph metrics section", index, row.metricsOffset);
    return;
  }
  // The depth follows from the palette: no entries means 16-bit pixels, 1 to 16 entries 4 bits, 17
  // to 256 entries 8 bits.
  const int bits = row.paletteEntries == 0 ? 16 : row.paletteEntries <= 16 ? 4 : 8;
  for (int g = 0; g < kSmGlyphsPerPage; ++g) {
    const uint64_t at = metricsStart + uint64_t(row.metricsOffset) + uint64_t{sizeof(_sm_glyph_metrics)} * g;
    const auto m = readAt<_sm_glyph_metrics>(f_, at);
    // A glyph with no area has no pixels, so its offset is not looked at.
    if (m.width == 0 || m.height == 0) continue;
    if (!powerOfTwo(m.width, 64) || !powerOfTwo(m.height, 64)) {
      fail(at + 4, "font %d: glyph %d is %d x %d, not power-of-two sides", index, g, m.width, m.height);
      return;
    }
    const uint64_t pixels = roundUp((uint64_t(m.width) * uint64_t(m.height) * uint64_t(bits) + 7) / 8, 16);
    // Glyph offsets count from the font's own data block, not from the section, so they are held
    // against dataSize.
    if (m.pixelOffset < 0 || m.pixelOffset % 16 != 0 || uint64_t(m.pixelOffset) + pixels > uint64_t(row.dataSize)) {
      fail(at, "font %d: glyph %d pixels at %d are not 16-aligned inside the font's block", index, g, m.pixelOffset);
      return;
    }
  }
}

// Needs a completed walk, since nodeAt has to know every node. With base 0x400, reference 0x420 is
// offset 0x20 and looks up word 8. The range test comes first to keep that index inside the table.
int32_t Checker::resolve(const ScreenWalk& s, uint32_t ref, const char** why) const {
  const int64_t rel = int64_t{ref} - s.base;
  if (rel < 0 || rel + int64_t{sizeof(_smdlhdr)} > int64_t{s.size}) {
    *why = "outside its block";
    return -1;
  }
  if (rel % 4 != 0) {
    *why = "misaligned";
    return -1;
  }
  const int32_t n = s.nodeAt[static_cast<size_t>(rel / 4)];
  if (n < 0) *why = "between nodes";
  return n;
}

// Walks the tree from the block's first node; false (one issue) when it is not a sound tree.
bool Checker::walkNodes(int id, ScreenWalk& s) {
  // One extra entry covers a block size that is not a multiple of 4.
  std::vector<int32_t> owner(s.size / 4 + 1, -1);  // node index covering each word
  s.nodeAt.assign(s.size / 4 + 1, -1);
  struct Pending {
    uint32_t ref;        // file-space reference
    uint32_t parentRef;  // expected parent field
    int32_t from;        // node index whose field pointed here, -1 for the root
    bool child;          // reached as a first child (else as a next sibling)
  };
  std::vector<Pending> stack{{static_cast<uint32_t>(s.base), 0, -1, false}};
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    const int64_t rel = int64_t{p.ref} - s.base;
    // Faults in a reference are reported at the field that holds it: byte 8 of the pointing node
    // for a child, byte 4 for a sibling. The root has no such field, so the block start stands in.
    const uint64_t fieldAt = p.from < 0 ? s.fileStart : s.fileStart + s.nodes[p.from].at + (p.child ? 8 : 4);
    if (rel < 0 || rel + int64_t{sizeof(_smdlhdr)} > int64_t{s.size}) {
      fail(fieldAt, "screen %d: reference 0x%X is outside its block", id, p.ref);
      return false;
    }
    if (rel % 4 != 0) {
      fail(fieldAt, "screen %d: reference 0x%X is misaligned", id, p.ref);
      return false;
    }
    const uint32_t at = static_cast<uint32_t>(rel);
    if (owner[at / 4] >= 0) {
      // A claimed word that starts a node means a second path to that node; otherwise the
      // reference points into the middle of one.
      if (s.nodeAt[at / 4] >= 0)
        fail(fieldAt, "screen %d: node 0x%X is reached twice (a cycle)", id, p.ref);
      else
        fail(fieldAt, "screen %d: reference 0x%X lands between nodes", id, p.ref);
      return false;
    }
    const auto hdr = readAt<_smdlhdr>(f_, s.fileStart + at);
    const uint32_t bytes = smNodeBytes(hdr.Type);
    const uint64_t nodeAt = s.fileStart + at;
    if (hdr.Type == kSmListBox) {
      fail(nodeAt + 14, "screen %d: node 0x%X is a list box, which a file may not hold", id, p.ref);
      return false;
    }
    if (bytes == 0) {
      fail(nodeAt + 14, "screen %d: node 0x%X has unknown type %u", id, p.ref, hdr.Type);
      return false;
    }
    if (at + bytes > s.size) {
      fail(nodeAt, "screen %d: node 0x%X runs past its block", id, p.ref);
      return false;
    }
    // The first word being free is not enough, because the node's tail may still run into one
    // claimed earlier.
    for (uint32_t w = at / 4; w < (at + bytes) / 4; ++w) {
      if (owner[w] >= 0) {
        fail(fieldAt, "screen %d: node 0x%X overlaps another node", id, p.ref);
        return false;
      }
    }
    const int32_t index = static_cast<int32_t>(s.nodes.size());
    for (uint32_t w = at / 4; w < (at + bytes) / 4; ++w) owner[w] = index;
    s.nodeAt[at / 4] = index;
    s.nodes.push_back({at, hdr.Type});
    // Goes through the index, not a kept pointer, because the push_back above may have moved the
    // array.
    if (p.from >= 0) (p.child ? s.nodes[p.from].firstChild : s.nodes[p.from].next) = index;

    if (hdr.pParent != p.parentRef) {
      fail(nodeAt, "screen %d: node 0x%X names parent 0x%X, not 0x%X", id, p.ref, hdr.pParent, p.parentRef);
      return false;
    }
    if (p.from < 0) {
      if (hdr.Type != kSmScreen || hdr.ID != id) {
        fail(nodeAt + 12, "screen %d: the first node is not a screen node with ID %d", id, id);
        return false;
      }
    } else if (hdr.Type == kSmScreen) {
      fail(nodeAt + 14, "screen %d: screen node 0x%X below the root", id, p.ref);
      return false;
    }
    // Controls and screens share one range of ids. With 20 screens a control may not use 0 to 19,
    // while 20 and negative ids pass.
    if (hdr.Type >= kSmButton && hdr.ID >= 0 && hdr.ID < nScreens_) {
      fail(nodeAt + 12, "screen %d: control ID %d is also a screen id", id, hdr.ID);
      return false;
    }
    // A sibling must name the same parent as this node, a child must name this node. Children are
    // pushed last and so come off the stack first.
    if (hdr.pNext != 0) stack.push_back({hdr.pNext, hdr.pParent, index, false});
    if (hdr.pChildren != 0) stack.push_back({hdr.pChildren, p.ref, index, true});
  }
  return true;
}

void Checker::checkScreenRefs(int id, ScreenWalk& s) {
  for (const NodeInfo& n : s.nodes) {
    const auto hdr = readAt<_smdlhdr>(f_, s.fileStart + n.at);
    const bool links = n.type == kSmScreen || n.type >= kSmButton;
    if (!links) continue;
    const auto lb = readAt<_sm_link_block>(f_, s.fileStart + n.at + sizeof(_smdlhdr));
    const uint32_t refs[5] = {lb.up, lb.down, lb.left, lb.right, lb.savedFocus};
    for (int k = 0; k < 5; ++k) {
      if (refs[k] == 0) continue;
      // The four direction words count only on a node flagged linkable; otherwise their content is
      // ignored.
      if (k < 4 && !(hdr.Flags & kSmLinkable)) continue;
      if (k == 4 && n.type != kSmScreen) continue;  // a control type's own word
      const char* why = nullptr;
      if (resolve(s, refs[k], &why) < 0) {
        // The directions are words 0 to 3 of the link block and savedFocus is word 6, hence the
        // jump in the offset.
        fail(s.fileStart + n.at + sizeof(_smdlhdr) + 4 * (k < 4 ? k : 6), "screen %d: reference 0x%X is %s", id,
             refs[k], why);
        return;
      }
    }
  }
}

void Checker::walkScreen(int id) {
  ScreenWalk& s = screens_[static_cast<size_t>(id)];
  const uint64_t at = word(kSmScreenTable) + uint64_t{sizeof(_sm_screen_row)} * id;
  const auto r = readAt<_sm_screen_row>(f_, at);
  const auto first = readAt<_sm_screen_row>(f_, word(kSmScreenTable));
  const uint64_t start = word(kSmScreenData);
  const uint64_t end = sectionEnd(word(kSmScreenData));
  if (r.offset < 0 || r.size < 0 || r.offset % 4 != 0 || start + uint64_t(r.offset) + uint64_t(r.size) > end) {
    fail(at, "screen %d: block (%d bytes at %d) is not 4-aligned inside the screen data section", id, r.size, r.offset);
    return;
  }
  // The upper limit keeps each offset in a block within 16 bits, which is what an instance look
  // has for it.
  if (uint32_t(r.size) < smNodeBytes(kSmScreen) || uint32_t(r.size) >= kSmMaxBlockBytes) {
    fail(at + 4, "screen %d: block of %d bytes (a screen node to 64 KB)", id, r.size);
    return;
  }
  s.fileStart = start + uint64_t(r.offset);
  s.size = uint32_t(r.size);
  // With the first block at 256 and this one at 1280, base is 1024, and the root node's own
  // reference is 1024.
  s.base = int64_t{r.offset} - int64_t{first.offset};
  if (s.base < 0) {
    fail(at, "screen %d: block lies before the first screen's", id);
    return;
  }
  if (!walkNodes(id, s)) return;
  // Set before the links are checked: a bad link is reported but leaves the tree usable, so looks
  // into this screen can still be resolved.
  s.sound = true;
  checkScreenRefs(id, s);
}

// Depth-first search across screens that returns true when a node is met again on its own path.
// Each non-zero look must already have been validated by checkInstances, because screen numbers
// and offsets are used here without a test.
bool Checker::instanceCycleFrom(int screen, int node, std::vector<std::vector<uint8_t>>& colour) {
  // colour: 0 unvisited, 1 on the path, 2 done. Follows each look into its subtree.
  uint8_t& c = colour[size_t(screen)][size_t(node)];
  if (c == 1) return true;
  if (c == 2) return false;
  c = 1;
  const ScreenWalk& s = screens_[size_t(screen)];
  const auto body = readAt<_sm_instance_body>(f_, s.fileStart + s.nodes[size_t(node)].at + sizeof(_smdlhdr));
  for (uint32_t ref : {body.normal, body.highlighted, body.skipped}) {
    if (ref == 0) continue;
    // The high half is the screen, the low half the byte offset in its block: 0x00030040 is screen
    // 3, offset 0x40, word 16.
    const int ts = int(ref >> 16);
    const ScreenWalk& t = screens_[size_t(ts)];
    const int32_t look = t.nodeAt[(ref & 0xFFFF) / 4];
    // The look and everything under it (not its siblings) is drawn.
    std::vector<int32_t> todo{look};
    bool root = true;
    while (!todo.empty()) {
      const int32_t n = todo.back();
      todo.pop_back();
      if (n < 0) continue;
      if (t.nodes[size_t(n)].type == kSmInstance && instanceCycleFrom(ts, n, colour)) return true;
      todo.push_back(t.nodes[size_t(n)].firstChild);
      if (!root) todo.push_back(t.nodes[size_t(n)].next);
      root = false;
    }
  }
  // Everything below this node is known to be free of cycles, so later searches that reach it stop
  // at once.
  c = 2;
  return false;
}

// Runs in two passes: first each look is resolved, then cycles are searched for. The second
// depends on the first and is skipped if any look failed to resolve.
void Checker::checkInstances() {
  bool refsSound = true;
  for (int id = 0; id < nScreens_; ++id) {
    const ScreenWalk& s = screens_[size_t(id)];
    if (!s.sound) continue;
    for (const NodeInfo& n : s.nodes) {
      if (n.type != kSmInstance) continue;
      const uint64_t bodyAt = s.fileStart + n.at + sizeof(_smdlhdr);
      const auto body = readAt<_sm_instance_body>(f_, bodyAt);
      const uint32_t refs[3] = {body.normal, body.highlighted, body.skipped};
      for (int k = 0; k < 3; ++k) {
        if (refs[k] == 0) continue;
        const int ts = int(refs[k] >> 16);
        const uint32_t off = refs[k] & 0xFFFF;
        if (ts >= nScreens_) {
          fail(bodyAt + 4 * k, "screen %d: instance look names screen %d of %d", id, ts, nScreens_);
          refsSound = false;
          continue;
        }
        const ScreenWalk& t = screens_[size_t(ts)];
        // The target screen's own fault has been reported already, so no second issue is added;
        // the look still cannot be followed.
        if (!t.sound) {
          refsSound = false;
          continue;
        }
        if (off + sizeof(_smdlhdr) > t.size || off % 4 != 0 || t.nodeAt[off / 4] < 0) {
          fail(bodyAt + 4 * k, "screen %d: instance look offset 0x%X is not a node of screen %d's block", id, off, ts);
          refsSound = false;
        }
      }
    }
  }
  if (!refsSound) return;
  // Shared by all starting points, so a subtree finished from one instance is not searched again
  // from another.
  std::vector<std::vector<uint8_t>> colour(static_cast<size_t>(nScreens_));
  for (int id = 0; id < nScreens_; ++id) colour[size_t(id)].assign(screens_[size_t(id)].nodes.size(), 0);
  for (int id = 0; id < nScreens_; ++id) {
    const ScreenWalk& s = screens_[size_t(id)];
    // A screen whose walk failed keeps the nodes met before the fault, but
    // their looks were never checked: following them would read past the tables.
    if (!s.sound) continue;
    for (size_t n = 0; n < s.nodes.size(); ++n) {
      if (s.nodes[n].type != kSmInstance) continue;
      if (instanceCycleFrom(id, int(n), colour)) {
        fail(s.fileStart + s.nodes[n].at, "screen %d: instance node 0x%X draws itself (an instance cycle)", id,
             s.nodes[n].at);
        return;
      }
    }
  }
}

bool Checker::run() {
  // Nothing else can run on a bad header, since the later passes index the file with its words.
  if (!checkHeader()) return false;
  nScreens_ = int(word(kSmScreenTableSize) / sizeof(_sm_screen_row));
  checkSprites();
  checkLanguages();
  checkFonts();
  // Sized in full up front, so the references walkScreen takes into it stay valid.
  screens_.assign(size_t(nScreens_), ScreenWalk{});
  for (int id = 0; id < nScreens_; ++id) walkScreen(id);
  checkInstances();
  return issues_ == 0;
}

}  // namespace

// The report may be null when only the verdict matters. A null file counts as one issue at offset
// 0.
bool SM_CheckResource(const uint8_t* file, uint32_t size, SmCheckReport* report) {
  if (file == nullptr) {
    if (report != nullptr) {
      report->count = 1;
      report->issues[0].offset = 0;
      std::snprintf(report->issues[0].reason, sizeof report->issues[0].reason, "no file");
    }
    return false;
  }
  Checker checker(file, size, report);
  return checker.run();
}
