/*
 * Writes a UI resource file from sprites, fonts, strings and screens gathered in a builder, and
 * checks such files. write() first lays out the sections, so that the header's offsets and each
 * node's place are known, and then puts rows, pixels and nodes at those places. The layout must be
 * done for all screens before the first is written, since an instance may point into another
 * screen. The finished bytes go through SM_CheckResource(), which uiCheckResourceFile() also runs
 * on a file from disk, while uiLoadResourceBack() opens them with the UI library.
 */
#include "tools/qmbuild/ui_resource_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/heap.h"
#include "platform/host/input_file.h"
#include "tools/qmbuild/byte_writer.h"
#include "ui/resource.h"
#include "ui/resource_check.h"

namespace {

// Rounds v up to a multiple of `to`: align(20, 16) is 35 / 16 * 16 = 32, and align(32, 16) stays
// 32.
uint32_t align(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

// Puts values at chosen offsets in a byte vector that the caller owns. A put past the end grows
// the vector and fills the gap with zeros; nothing here shrinks it.
class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(out) {}
  template <typename T>
  void put(uint32_t at, const T& v) {
    if (out_.size() < at + sizeof v) out_.resize(at + sizeof v);
    std::memcpy(out_.data() + at, &v, sizeof v);
  }
  void put(uint32_t at, const void* data, size_t n) {
    // Empty data may come with a null pointer, and must not grow the file to its offset either.
    if (n == 0) return;
    if (out_.size() < at + n) out_.resize(at + n);
    std::memcpy(out_.data() + at, data, n);
  }
  uint32_t size() const { return static_cast<uint32_t>(out_.size()); }
  void padTo(uint32_t n) {
    if (out_.size() < n) out_.resize(n);
  }

 private:
  std::vector<uint8_t>& out_;
};

using qmbuild::fail;

// The bits are rounded up once for the whole image, not per row: 3 by 3 at 4 bits is 36 bits, (36
// + 7) / 8 = 5 bytes. The product is taken in 64 bits so that it does not overflow an int.
uint32_t pixelBytes(int width, int height, int bits) {
  return static_cast<uint32_t>((uint64_t(width) * uint64_t(height) * uint64_t(bits) + 7) / 8);
}

int glyphBits(int paletteEntries) { return paletteEntries == 0 ? 16 : paletteEntries <= 16 ? 4 : 8; }

std::string screenError(size_t id, const std::string& what) { return "screen " + std::to_string(id) + ": " + what; }

// A screen's nodes, node 0 its screen node.
using ScreenNodes = std::vector<UiNode>;

// Where the sections go: each after the one before, 16-aligned, with its offset (and size) in the header's words.
class SectionPlan {
 public:
  explicit SectionPlan(uint32_t version) { header_.version = version; }
  // The order of the calls is the order in the file. The size word holds the byte count without
  // padding: after 20 bytes at 96, the next section starts at align(116, 16) = 128. A negative
  // sizeWord records no size.
  void place(int offsetWord, int sizeWord, uint32_t bytes) {
    at_ = align(at_, 16);
    header_.word[offsetWord] = at_;
    if (sizeWord >= 0) header_.word[sizeWord] = bytes;
    at_ += bytes;
  }
  const _sm_file_header& header() const { return header_; }
  uint32_t end() const { return at_; }

 private:
  _sm_file_header header_{};
  uint32_t at_ = sizeof(_sm_file_header);
};

// The strings of every language, each ended by a NUL, and each language's row.
struct StringSection {
  std::vector<uint8_t> bytes;
  std::vector<_sm_language_row> rows;
};

StringSection packStrings(const std::vector<std::vector<std::string>>& languages) {
  StringSection out;
  for (const auto& language : languages) {
    // The row is taken before the strings go in, so it holds the offset of the language's first
    // byte and its string count. If the first language is "Yes" and "No", its row is {0, 2} and
    // the next language starts at 4 + 3 = 7.
    out.rows.push_back({static_cast<int32_t>(out.bytes.size()), static_cast<int32_t>(language.size())});
    for (const std::string& s : language) {
      out.bytes.insert(out.bytes.end(), s.begin(), s.end());
      out.bytes.push_back(0);
    }
  }
  return out;
}

// A screen's block: its nodes depth first, children in the order given.
struct ScreenLayout {
  std::vector<uint32_t> offset;  // node offsets within the block
  std::vector<std::vector<int>> children;
  uint32_t size = 0;
  uint32_t blockOffset = 0;  // from the screen data section (= from the first block)
};

// Checks that the nodes form one tree and gives each its offset. There must be at least node 0,
// which write() ensures by adding bare screen nodes.
bool layOutScreen(size_t id, const ScreenNodes& nodes, ScreenLayout& l, std::string* error) {
  l.children.resize(nodes.size());
  // Node 0 is the root, so its parent is not read. A parent may stand later in the list than its
  // child; siblings keep their index order.
  for (size_t n = 1; n < nodes.size(); ++n) {
    const int parent = nodes[n].parent;
    if (parent < 0 || size_t(parent) >= nodes.size() || size_t(parent) == n)
      return fail(error, screenError(id, "node " + std::to_string(n) + " has no parent node"));
    l.children[size_t(parent)].push_back(int(n));
  }
  l.offset.assign(nodes.size(), UINT32_MAX);
  std::vector<int> order;
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    order.push_back(n);
    // Pushed last first, so that the first child is popped next. If node 0 has children 1 and 3,
    // and node 1 has child 2, the order is 0, 1, 2, 3.
    for (auto it = l.children[size_t(n)].rbegin(); it != l.children[size_t(n)].rend(); ++it) stack.push_back(*it);
  }
  // A node has one parent, so none is visited twice. A loop, such as 1 under 2 and 2 under 1,
  // cannot be reached from node 0 and shows up here as a shortfall.
  if (order.size() != nodes.size()) return fail(error, screenError(id, "some nodes are not under the screen node"));
  for (int n : order) {
    const uint32_t bytes = smNodeBytes(nodes[size_t(n)].type);
    if (bytes == 0)
      return fail(error, screenError(id, "node type " + std::to_string(nodes[size_t(n)].type) +
                                             " cannot be written (list boxes and unknown types)"));
    l.offset[size_t(n)] = l.size;
    l.size += bytes;
  }
  // An instance look keeps a node's offset in 16 bits beside the screen id, so the block has to
  // stay under this limit.
  if (l.size >= kSmMaxBlockBytes) return fail(error, screenError(id, "block of 64 KB or more"));
  return true;
}

// Where a sprite's pixels and palette (0: none) start in the sprite data.
struct SpritePlace {
  uint32_t pixels, palette;
};

// Each sprite's pixels, then its palette, 16-aligned; *bytes gets the section's size.
bool placeSprites(const std::vector<UiSprite>& sprites, std::vector<SpritePlace>& places, uint32_t* bytes,
                  std::string* error) {
  uint32_t at = 0;
  for (size_t i = 0; i < sprites.size(); ++i) {
    const UiSprite& s = sprites[i];
    if (s.pixels.size() != pixelBytes(s.width, s.height, s.bits))
      return fail(error, "sprite " + std::to_string(i) + ": pixel bytes do not match its size");
    const uint32_t pixels = at;
    at = align(at + uint32_t(s.pixels.size()), 16);
    // With a 10 by 10 sprite of 4 bits at 0, the 50 pixel bytes put the palette at 64, and 16
    // entries of 4 bytes put the next sprite at 128.
    const uint32_t palette = s.palette.empty() ? 0 : at;
    at = align(at + uint32_t(s.palette.size() * 4), 16);
    places.push_back({pixels, palette});
  }
  *bytes = at;
  return true;
}

// The font data (engine font images, or glyph pixels followed by the page palettes) and its tables.
struct FontSection {
  std::vector<uint8_t> data;
  std::vector<_sm_font_row> rows;
  // One entry per page, font after font; the count must equal the nPages that write() reserves
  // room for.
  std::vector<uint32_t> pageOffsets;
  std::vector<_sm_glyph_metrics> metrics;
  // Room for n bytes at the next 16-aligned offset.
  void grow(uint32_t n) { data.resize(align(uint32_t(data.size()), 16) + n); }
};

bool packEngineFont(const UiEngineFont& f, FontSection& out, std::string* error) {
  if (f.name.size() >= size_t(kSmFontNameBytes)) return fail(error, "font name \"" + f.name + "\" is too long");
  _sm_font_row r{};
  r.pages = 1;
  r.kern = static_cast<int16_t>(f.kern);
  r.maxOffsetY = static_cast<int16_t>(f.maxOffsetY);
  r.maxCharHeight = static_cast<int16_t>(f.maxCharHeight);
  // Taken before grow(), which rounds up in the same way, so the image lands at this very offset.
  r.pixelOffset = static_cast<int32_t>(align(uint32_t(out.data.size()), 16));
  r.dataSize = static_cast<int32_t>(f.image.size());
  out.grow(uint32_t(f.image.size()));
  std::memcpy(out.data.data() + r.pixelOffset, f.image.data(), f.image.size());
  out.rows.push_back(r);
  out.pageOffsets.push_back(0);
  return true;
}

// Appends one font's glyph pixels and then its colour pages, with a metrics entry for each glyph.
// Fonts must be packed in index order, because metricsOffset is worked out from i and not from the
// entries gathered so far. A failure leaves the section half filled.
bool packGlyphFont(size_t i, const UiGlyphFont& f, FontSection& out, std::string* error) {
  const int bits = glyphBits(f.paletteEntries);
  _sm_font_row r{};
  r.paletteEntries = static_cast<int16_t>(f.paletteEntries);
  r.pages = static_cast<int16_t>(f.pages.size());
  r.kern = static_cast<int16_t>(f.kern);
  r.maxOffsetY = static_cast<int16_t>(f.maxOffsetY);
  r.maxCharHeight = static_cast<int16_t>(f.maxCharHeight);
  r.metricsOffset = static_cast<int32_t>(i * kSmGlyphsPerPage * sizeof(_sm_glyph_metrics));
  r.pixelOffset = static_cast<int32_t>(align(uint32_t(out.data.size()), 16));
  out.data.resize(size_t(r.pixelOffset));
  for (int g = 0; g < kSmGlyphsPerPage; ++g) {
    const UiGlyph& glyph = f.glyphs[size_t(g)];
    _sm_glyph_metrics m{};
    m.width = static_cast<int8_t>(glyph.width);
    m.height = static_cast<int8_t>(glyph.height);
    m.offsetY = static_cast<int8_t>(glyph.offsetY);
    m.advance = static_cast<uint8_t>(glyph.advance);
    // A glyph without area, such as a space, keeps its metrics and advance but stores no pixels,
    // and its pixel offset stays 0.
    if (glyph.width > 0 && glyph.height > 0) {
      if (glyph.pixels.size() != pixelBytes(glyph.width, glyph.height, bits))
        return fail(error, "glyph font " + std::to_string(i) + ": glyph " + std::to_string(g) +
                               " pixel bytes do not match its size");
      const uint32_t start = align(uint32_t(out.data.size()), 16);
      // Counted from this font's first pixel, whereas the page offsets below count from the start
      // of the font data.
      m.pixelOffset = static_cast<int32_t>(start - uint32_t(r.pixelOffset));
      out.data.resize(start + align(uint32_t(glyph.pixels.size()), 16));
      std::memcpy(out.data.data() + start, glyph.pixels.data(), glyph.pixels.size());
    }
    out.metrics.push_back(m);
  }
  // Measured before the colour pages are added, so it covers the pixels alone.
  r.dataSize = static_cast<int32_t>(align(uint32_t(out.data.size()), 16) - uint32_t(r.pixelOffset));
  out.data.resize(align(uint32_t(out.data.size()), 16));
  for (const auto& page : f.pages) {
    if (page.size() != size_t(f.paletteEntries))
      return fail(error, "glyph font " + std::to_string(i) + ": a colour page without one colour per entry");
    const uint32_t start = align(uint32_t(out.data.size()), 16);
    out.pageOffsets.push_back(start);
    out.data.resize(start + align(uint32_t(page.size() * 2), 16));
    std::memcpy(out.data.data() + start, page.data(), page.size() * 2);
  }
  out.rows.push_back(r);
  return true;
}

void writeSprites(Bytes& b, const _sm_file_header& h, const std::vector<UiSprite>& sprites,
                  const std::vector<SpritePlace>& places) {
  for (size_t i = 0; i < sprites.size(); ++i) {
    const UiSprite& s = sprites[i];
    _sm_sprite_row r{};
    r.bitsPerPixel = static_cast<int16_t>(s.bits);
    r.width = static_cast<int16_t>(s.width);
    r.height = static_cast<int16_t>(s.height);
    r.paletteEntries = static_cast<int16_t>(s.palette.size());
    r.pixelOffset = static_cast<int32_t>(places[i].pixels);
    r.paletteOffset = static_cast<int32_t>(places[i].palette);
    b.put(h.word[kSmSpriteTable] + uint32_t(i * sizeof r), r);
    b.put(h.word[kSmSpriteData] + places[i].pixels, s.pixels.data(), s.pixels.size());
    // A sprite without a palette has place 0 and no bytes, and put() then returns at once, so the
    // pixels at the start of the section are not touched.
    b.put(h.word[kSmSpriteData] + places[i].palette, s.palette.data(), s.palette.size() * 4);
  }
}

// The font table (rows of `fontRow` bytes, each engine font's name after its row), page table, glyph metrics and
// font data. `engineFonts` is null for glyph fonts.
void writeFonts(Bytes& b, const _sm_file_header& h, const FontSection& fonts, uint32_t fontRow,
                const std::vector<UiEngineFont>* engineFonts) {
  for (size_t i = 0; i < fonts.rows.size(); ++i) {
    // The step is fontRow and not the size of the row, because an engine font's name sits between
    // its row and the next one.
    b.put(h.word[kSmFontTable] + uint32_t(i) * fontRow, fonts.rows[i]);
    if (engineFonts != nullptr) {
      // Zeroed first, so the name ends in at least one NUL: packEngineFont() has refused names
      // that would fill the field.
      char name[kSmFontNameBytes] = {};
      std::memcpy(name, (*engineFonts)[i].name.data(), (*engineFonts)[i].name.size());
      b.put(h.word[kSmFontTable] + uint32_t(i) * fontRow + uint32_t(sizeof(_sm_font_row)), name, sizeof name);
    }
  }
  for (size_t i = 0; i < fonts.pageOffsets.size(); ++i)
    b.put(h.word[kSmPageTable] + uint32_t(i * 4), fonts.pageOffsets[i]);
  b.put(h.word[kSmGlyphMetrics], fonts.metrics.data(), fonts.metrics.size() * sizeof(_sm_glyph_metrics));
  b.put(h.word[kSmFontData], fonts.data.data(), fonts.data.size());
}

void writeStrings(Bytes& b, const _sm_file_header& h, const StringSection& strings) {
  for (size_t i = 0; i < strings.rows.size(); ++i)
    b.put(h.word[kSmLanguageTable] + uint32_t(i * sizeof(_sm_language_row)), strings.rows[i]);
  b.put(h.word[kSmStringData], strings.bytes.data(), strings.bytes.size());
}

// The whole file's screens, for the references that cross screens (instance looks).
struct ScreenSet {
  const std::vector<ScreenNodes>& nodes;
  const std::vector<ScreenLayout>& layouts;
};

// Node n's header: its links to parent, next sibling and first child as offsets from the screen data section.
_smdlhdr nodeHeader(const ScreenNodes& nodes, const ScreenLayout& l, size_t n) {
  // 0 stands for no node. That offset is taken by the node of screen 0, which write() keeps bare,
  // so no parent, sibling or child link needs to name it.
  auto ref = [&](int index) -> uint32_t { return index < 0 ? 0u : l.blockOffset + l.offset[size_t(index)]; };
  const UiNode& u = nodes[n];
  _smdlhdr hdr{};
  hdr.pParent = n == 0 ? 0 : ref(u.parent);
  // Node 0's parent of -1 must not be used as an index; layOutScreen() has checked the parents of
  // the others. The last sibling finds no successor below and keeps pNext 0.
  const auto& siblings = n == 0 ? std::vector<int>{} : l.children[size_t(u.parent)];
  for (size_t k = 0; k + 1 < siblings.size(); ++k)
    if (size_t(siblings[k]) == n) hdr.pNext = ref(siblings[k + 1]);
  hdr.pChildren = l.children[n].empty() ? 0 : ref(l.children[n].front());
  hdr.ID = u.id;
  hdr.Type = u.type;
  hdr.Alpha = u.alpha;
  hdr.Flags = u.flags;
  hdr.x = u.x;
  hdr.y = u.y;
  hdr.w = u.w;
  hdr.h = u.h;
  hdr.xOffset = u.xOffset;
  hdr.yOffset = u.yOffset;
  hdr.xScale = u.xScale;
  hdr.yScale = u.yScale;
  hdr.UserData = u.userData;
  return hdr;
}

// The body after node n's header, by its type; false when an instance look names no node.
bool writeNodeBody(Bytes& b, uint32_t bodyAt, const ScreenSet& all, size_t id, size_t n, std::string* error) {
  const ScreenNodes& nodes = all.nodes[id];
  const ScreenLayout& l = all.layouts[id];
  const UiNode& u = nodes[n];
  // An index out of range becomes 0, no link, and raises no error, unlike a bad instance look
  // below.
  auto nodeRef = [&](int index) -> uint32_t {
    return index >= 0 && size_t(index) < nodes.size() ? l.blockOffset + l.offset[size_t(index)] : 0u;
  };
  // A body has to fit in smNodeBytes() of its type less the header, because the next node in the
  // block starts right there.
  switch (u.type) {
    case kSmSprite:
      b.put(bodyAt, _sm_sprite_body{u.sprite});
      break;
    case kSmText:
      b.put(bodyAt, u.text);
      break;
    case kSmShadedRect:
      b.put(bodyAt, _sm_rect_body{{u.colours[0], u.colours[1], u.colours[2], u.colours[3]}});
      break;
    case kSmInstance: {
      uint32_t looks[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        const UiLook& look = u.looks[k];
        if (look.screen < 0) continue;
        if (size_t(look.screen) >= all.nodes.size() || look.node < 0 ||
            size_t(look.node) >= all.nodes[size_t(look.screen)].size())
          return fail(error, screenError(id, "an instance look names no node"));
        // The screen id goes in the high half and the offset within that screen's own block in the
        // low half: screen 3 and offset 0x40 give 0x00030040. Unlike in nodeRef(), blockOffset is
        // not added.
        looks[k] = uint32_t(look.screen) << 16 | all.layouts[size_t(look.screen)].offset[size_t(look.node)];
      }
      b.put(bodyAt, _sm_instance_body{looks[0], looks[1], looks[2]});
      break;
    }
    case kSmGroup:
      break;
    default: {  // screens and controls
      // Types without a known size were refused by layOutScreen() and do not get this far. Only a
      // screen node stores a saved focus; the others write 0.
      _sm_link_block lb{nodeRef(u.up),
                        nodeRef(u.down),
                        nodeRef(u.left),
                        nodeRef(u.right),
                        u.linkScreen,
                        u.proc,
                        u.type == kSmScreen ? nodeRef(u.savedFocus) : 0u};
      b.put(bodyAt, lb);
      break;
    }
  }
  return true;
}

// Screen id's row in the screen table and its block of nodes.
bool writeScreen(Bytes& b, const _sm_file_header& h, const ScreenSet& all, size_t id, std::string* error) {
  const ScreenNodes& nodes = all.nodes[id];
  const ScreenLayout& l = all.layouts[id];
  _sm_screen_row row{static_cast<int32_t>(l.blockOffset), static_cast<int32_t>(l.size), 0};
  b.put(h.word[kSmScreenTable] + uint32_t(id * sizeof row), row);
  for (size_t n = 0; n < nodes.size(); ++n) {
    const uint32_t nodeAt = h.word[kSmScreenData] + l.blockOffset + l.offset[n];
    const _smdlhdr hdr = nodeHeader(nodes, l, n);
    b.put(nodeAt, hdr);
    if (!writeNodeBody(b, nodeAt + sizeof hdr, all, id, n, error)) return false;
  }
  return true;
}

}  // namespace

// The index returned is also the sprite's row in the file. The pixel count is not checked until
// write().
int UiResourceBuilder::addSprite(const UiSprite& sprite) {
  sprites_.push_back(sprite);
  return static_cast<int>(sprites_.size()) - 1;
}
int UiResourceBuilder::addEngineFont(const UiEngineFont& font) {
  engineFonts_.push_back(font);
  return static_cast<int>(engineFonts_.size()) - 1;
}
int UiResourceBuilder::addGlyphFont(const UiGlyphFont& font) {
  glyphFonts_.push_back(font);
  return static_cast<int>(glyphFonts_.size()) - 1;
}
void UiResourceBuilder::addLanguage(const std::vector<std::string>& strings) { languages_.push_back(strings); }

// Starts a screen with the given node as node 0 and returns that index, or -1 for a negative id.
// The node's type, id and parent are overwritten, and a second call for the same id drops the
// nodes added before. Ids may come in any order, as write() fills the gaps.
int UiResourceBuilder::addScreen(int id, const UiNode& screenNode) {
  if (id < 0) return -1;
  if (screens_.size() <= size_t(id)) screens_.resize(size_t(id) + 1);
  Screen& s = screens_[size_t(id)];
  s.given = true;
  s.nodes.assign(1, screenNode);
  s.nodes[0].type = kSmScreen;
  s.nodes[0].id = static_cast<int16_t>(id);
  s.nodes[0].parent = -1;
  return 0;
}

// Call addScreen() for the id first: at() throws for an id beyond the largest one. The index
// returned is what other nodes of the screen name as their parent or link, and the parent is not
// checked until write().
int UiResourceBuilder::addNode(int id, const UiNode& node) {
  Screen& s = screens_.at(size_t(id));
  s.nodes.push_back(node);
  return static_cast<int>(s.nodes.size()) - 1;
}

// Lets a node be changed once later nodes have their indices, for instance to set its links. Don't
// keep the reference across addNode() or addScreen(), which may move the nodes.
UiNode& UiResourceBuilder::node(int id, int index) { return screens_.at(size_t(id)).nodes.at(size_t(index)); }

bool UiResourceBuilder::write(std::vector<uint8_t>& out, std::string* error) const {
  out.clear();
  const bool engineFonts = version_ == kSmVersionEngineFonts;
  if (version_ != kSmVersionEngineFonts && version_ != kSmVersionGlyphFonts) return fail(error, "unknown version");
  // The version decides which of the two font lists has to be empty.
  if (engineFonts ? !glyphFonts_.empty() : !engineFonts_.empty())
    return fail(error, "engine fonts need version 0x20010312 and glyph fonts 0x20001213");

  // Screens: every id up to the largest given; screen 0 and missing ids are bare screen nodes.
  std::vector<ScreenNodes> screens;
  // These are copies, so the bare nodes filled in below do not change the builder and write() can
  // be called again.
  for (const Screen& given : screens_) screens.push_back(given.given ? given.nodes : ScreenNodes{});
  if (screens.empty()) screens.resize(1);
  for (size_t id = 0; id < screens.size(); ++id) {
    ScreenNodes& nodes = screens[id];
    if (nodes.empty()) {
      UiNode bare;
      bare.type = kSmScreen;
      bare.id = static_cast<int16_t>(id);
      nodes.assign(1, bare);
    }
    if (id == 0 && nodes.size() > 1) return fail(error, "screen 0 must be bare: offset 0 names no node");
    if (id == 0) nodes[0].savedFocus = -1;
  }

  const uint32_t fontRow = engineFonts ? sizeof(_sm_font_row_named) : sizeof(_sm_font_row);
  const uint32_t nFonts = static_cast<uint32_t>(engineFonts ? engineFonts_.size() : glyphFonts_.size());
  // The page table is placed before the fonts are packed, so this count must match the entries the
  // pack functions will add to pageOffsets.
  uint32_t nPages = 0;
  if (engineFonts) {
    nPages = nFonts;
  } else {
    for (const UiGlyphFont& f : glyphFonts_) nPages += static_cast<uint32_t>(f.pages.size());
  }

  SectionPlan plan(version_);
  plan.place(kSmSpriteTable, kSmSpriteTableSize, uint32_t(sprites_.size() * sizeof(_sm_sprite_row)));
  plan.place(kSmFontTable, kSmFontTableSize, nFonts * fontRow);
  plan.place(kSmPageTable, kSmPageTableSize, nPages * 4);
  plan.place(kSmLanguageTable, kSmLanguageTableSize, uint32_t(languages_.size() * sizeof(_sm_language_row)));
  plan.place(kSmScreenTable, kSmScreenTableSize, uint32_t(screens.size() * sizeof(_sm_screen_row)));

  const StringSection strings = packStrings(languages_);
  plan.place(kSmStringData, kSmStringDataSize, uint32_t(strings.bytes.size()));
  plan.place(kSmGlyphMetrics, -1, uint32_t(glyphFonts_.size() * kSmGlyphsPerPage * sizeof(_sm_glyph_metrics)));

  std::vector<ScreenLayout> layouts(screens.size());
  uint32_t screenBytes = 0;
  for (size_t id = 0; id < screens.size(); ++id) {
    if (!layOutScreen(id, screens[id], layouts[id], error)) return false;
    // Blocks start at multiples of 16: two blocks of 100 and 40 bytes go to 0 and 112, and the
    // section takes 160.
    layouts[id].blockOffset = screenBytes;
    screenBytes = align(screenBytes + layouts[id].size, 16);
  }
  plan.place(kSmScreenData, -1, screenBytes);

  std::vector<SpritePlace> spritePlaces;
  uint32_t spriteBytes = 0;
  if (!placeSprites(sprites_, spritePlaces, &spriteBytes, error)) return false;
  plan.place(kSmSpriteData, -1, spriteBytes);

  FontSection fonts;
  if (engineFonts) {
    for (const UiEngineFont& f : engineFonts_)
      if (!packEngineFont(f, fonts, error)) return false;
  } else {
    for (size_t i = 0; i < glyphFonts_.size(); ++i)
      if (!packGlyphFont(i, glyphFonts_[i], fonts, error)) return false;
  }
  plan.place(kSmFontData, -1, uint32_t(fonts.data.size()));

  const _sm_file_header& h = plan.header();
  Bytes b(out);
  // The file gets its full size at once, filled with zeros, so the padding between sections needs
  // no writing.
  b.padTo(align(plan.end(), 16));
  b.put(0, h);
  writeSprites(b, h, sprites_, spritePlaces);
  writeFonts(b, h, fonts, fontRow, engineFonts ? &engineFonts_ : nullptr);
  writeStrings(b, h, strings);
  const ScreenSet all{screens, layouts};
  for (size_t id = 0; id < screens.size(); ++id)
    if (!writeScreen(b, h, all, id, error)) return false;
  b.padTo(align(b.size(), 16));

  SmCheckReport report{};
  // The first issue alone is reported. out still holds the refused bytes then, so callers must go
  // by the result.
  if (!SM_CheckResource(out.data(), uint32_t(out.size()), &report)) {
    const SmCheckIssue& i = report.issues[0];
    return fail(error, "the file fails its check: offset " + std::to_string(i.offset) + ": " + i.reason);
  }
  return true;
}

// Tries a written file on the UI library itself. The result is taken before
// SM_KillResourceModule(), which runs whether or not the open succeeded.
bool uiLoadResourceBack(const std::vector<uint8_t>& file, std::string* error) {
  void* image = x_fn_malloc(static_cast<int>(file.size()), "", 0);
  if (image == nullptr) return fail(error, "no heap for the image");
  std::memcpy(image, file.data(), file.size());
  SM_InitResourceModule();
  SM_PrepSetResourcePreload(-1);
  const bool open = SM_InitResourcePtrSize(image, 0, uint32_t(file.size()), nullptr) == 1;
  SM_KillResourceModule();
  return open ? true : fail(error, "the library refused the file");
}

// Appends a line to `lines` for each problem and never clears it, so the findings of several files
// can be gathered. A read error, a failed allocation and a failed check all return false.
bool uiCheckResourceFile(const std::string& path, std::vector<std::string>* lines) {
  std::vector<uint8_t> file;
  char why[256];
  if (!readInputFile(path.c_str(), kLargestScreenFile, &file, why, sizeof why)) {
    lines->push_back(path + ": " + why);
    return false;
  }
  // The reader works on a 16-aligned image, as the library's loader hands it.
  void* image = x_fn_malloc(static_cast<int>(file.size() ? file.size() : 1), "", 0);
  if (image == nullptr) {
    lines->push_back(path + ": no memory to check it");
    return false;
  }
  if (!file.empty()) std::memcpy(image, file.data(), file.size());
  SmCheckReport report{};
  const bool ok = SM_CheckResource(static_cast<uint8_t*>(image), uint32_t(file.size()), &report);
  x_free(image);
  // Bounded by the array as well as the count, so a count above kSmCheckMaxIssues does not read
  // past the issues kept.
  for (int i = 0; i < report.count && i < kSmCheckMaxIssues; ++i)
    lines->push_back(path + ": offset " + std::to_string(report.issues[i].offset) + ": " + report.issues[i].reason);
  return ok;
}
