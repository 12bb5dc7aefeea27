/*
 * Builds, in memory, the screen resource and the menu sounds that the front-end tests read from
 * their disc. A wrapper around the resource writer adds nodes screen by screen and hands back node
 * indices, which later calls use as parents and as focus links. A screen has to be started before
 * its nodes are added, because its root is node 0, the default parent and the holder of the saved
 * focus. Strings pile up across all screens and go to the writer in one table at the end, so
 * writing comes last.
 */
#include "fe_test_resource.h"

#include <cstring>
#include <string>

#include "engine/sound/sound.h"
#include "tools/qmbuild/ui_resource_writer.h"

namespace {

// Fields not set here keep UiNode's own defaults. Callers pass parent -1 for a screen's root and
// id -1 for nodes that get no number of their own.
UiNode makeNode(uint16_t type, int parent, int id, int x, int y, int w, int h) {
  UiNode n;
  n.type = type;
  n.parent = parent;
  n.id = static_cast<int16_t>(id);
  n.x = static_cast<int16_t>(x);
  n.y = static_cast<int16_t>(y);
  n.w = static_cast<int16_t>(w);
  n.h = static_cast<int16_t>(h);
  return n;
}

UiSprite solid(uint32_t colour) {
  UiSprite s;
  s.bits = 32;
  s.width = s.height = 4;
  // Sixteen pixels of four bytes, lowest byte first: 0x80A04010 is stored as 10 40 A0 80.
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) s.pixels.push_back(static_cast<uint8_t>(colour >> (8 * k)));
  return s;
}

UiGlyphFont font() {
  UiGlyphFont f;
  f.paletteEntries = 16;
  f.kern = 1;
  f.maxOffsetY = 0;
  f.maxCharHeight = 8;
  for (int c = 33; c < 128; ++c) {
    UiGlyph g;
    g.width = 8;
    g.height = 8;
    g.advance = 8;
    // Two pixels share a byte, so a row takes 4 bytes and a glyph 32. Each 0x11 set below turns
    // two neighbouring pixels to palette entry 1; for 'A' (65), row 0 marks byte 65 % 4 = 1.
    g.pixels.assign(8 * 8 / 2, 0);
    // A pattern of its own per character, so texts differ in the picture.
    for (int row = 0; row < 8; ++row) g.pixels[size_t(row * 4 + (c + row) % 4)] = 0x11;
    f.glyphs[size_t(c - 32)] = g;
  }
  // Slot 0 is the space, which the loop skips: it only moves the pen, by 6 instead of 8.
  f.glyphs[0].advance = 6;
  f.pages.push_back(std::vector<uint16_t>(16, 0));  // normal: grey
  f.pages.push_back(std::vector<uint16_t>(16, 0));  // highlight: yellow
  // Five bits a channel under a set top bit, red lowest: grey comes to 0xD294 and yellow to
  // 0x83FF. Glyphs use only entries 0 and 1, so the other entries stay zero.
  f.pages[0][1] = 0x8000 | (20 << 10) | (20 << 5) | 20;
  f.pages[1][1] = 0x8000 | (0 << 10) | (31 << 5) | 31;
  return f;
}

class Maker {
 public:
  Maker() : b_(kSmVersionGlyphFonts) {
    static const uint32_t colours[] = {0x80202020u, 0x80A04010u, 0x8010A040u, 0x804010A0u, 0x80A0A010u,
                                       0x8010A0A0u, 0x80A010A0u, 0x80606060u, 0x80FF8000u, 0x800080FFu};
    // Sprites are named by their place in this table, 0 to 9. Bars use 1, and the pictures' 2 + k
    // % 8 stays within 2 to 9, so a shorter table would break them.
    for (uint32_t c : colours) b_.addSprite(solid(c));
    b_.addGlyphFont(font());
  }

  void screen(int id) {
    UiNode s = makeNode(kSmScreen, -1, id, 0, 0, 640, 448);
    b_.addScreen(id, s);
    text(id, -1, 40, 30, "SCREEN " + std::to_string(id));
  }
  int text(int screen, int id, int x, int y, const std::string& s, int parent = 0) {
    UiNode t = makeNode(kSmText, parent, id, x, y, 200, 10);
    t.text.stringId = string(s);
    t.text.font = 0;
    t.text.page = 0;
    t.text.highlightFont = 0;
    t.text.highlightPage = 1;
    return b_.addNode(screen, t);
  }
  int sprite(int screen, int id, int x, int y, int w, int h, int sprite) {
    UiNode n = makeNode(kSmSprite, 0, id, x, y, w, h);
    n.sprite = sprite;
    // The source sprite is 4 by 4, so a 280 by 14 bar gets scales 70 and 3.5. Changing the size in
    // solid() means changing these divisors.
    n.xScale = static_cast<float>(w) / 4.0f;
    n.yScale = static_cast<float>(h) / 4.0f;
    return b_.addNode(screen, n);
  }
  int button(int screen, int id, int x, int y, const std::string& label) {
    UiNode n = makeNode(kSmButton, 0, id, x, y, 200, 12);
    n.flags = kSmVisible | kSmLinkable;
    const int at = b_.addNode(screen, n);
    // The label hangs under the button, not the root. The button's index is what gets returned,
    // since list() links buttons.
    text(screen, -1, 0, 0, label, at);
    return at;
  }
  // Buttons linked up and down in order; the first is the saved focus.
  void list(int screen, const std::vector<int>& at) {
    // Takes node indices, not ids, and does not wrap: for {3, 6, 9}, node 6 gets up 3 and down 9,
    // while node 3's up and node 9's down are left alone. The list must not be empty, as its first
    // entry is read for the focus.
    for (size_t i = 0; i < at.size(); ++i) {
      if (i > 0) b_.node(screen, at[i]).up = at[i - 1];
      if (i + 1 < at.size()) b_.node(screen, at[i]).down = at[i + 1];
    }
    b_.node(screen, 0).savedFocus = at[0];
  }
  std::vector<uint8_t> write() {
    b_.addLanguage(strings_);
    std::vector<uint8_t> out;
    std::string error;
    // A failed write gives an empty vector; the error text is not passed on.
    if (!b_.write(out, &error)) out.clear();
    return out;
  }

 private:
  int string(const std::string& s) {
    // The id is the string's position in the table, so entries may only be appended. Equal strings
    // get separate ids.
    strings_.push_back(s);
    return static_cast<int>(strings_.size() - 1);
  }
  UiResourceBuilder b_;
  std::vector<std::string> strings_;
};

// A list menu: items at `items`, bars at `bars`.
void listMenu(Maker& m, int screen, const int16_t* items, const int16_t* bars, int n) {
  m.screen(screen);
  std::vector<int> at;
  for (int i = 0; i < n; ++i) {
    m.sprite(screen, bars[i], 180, 120 + 40 * i, 280, 14, 1);
    at.push_back(m.button(screen, items[i], 200, 122 + 40 * i, "ITEM " + std::to_string(i)));
  }
  m.list(screen, at);
}

// A race set-up screen: row labels (buttons), bars, values per row (ids first + step k), pictures.
void trackScreen(Maker& m, int screen, const int* labels, const int* bars, const int* first, const int* step,
                 const int* counts, int rows, int firstPicture) {
  m.screen(screen);
  std::vector<int> at;
  for (int r = 0; r < rows; ++r) {
    m.sprite(screen, bars[r], 60, 240 + 40 * r, 260, 14, 1);
    at.push_back(m.button(screen, labels[r], 70, 242 + 40 * r, "ROW " + std::to_string(r)));
    // Values of one row share a position and differ only by id. On screen 27, row 0 starts at 1259
    // with step 3, giving 1259, 1262 and so on up to 1271.
    for (int v = 0; v < counts[r]; ++v)
      m.text(screen, first[r] + step[r] * v, 340, 242 + 40 * r, "VALUE " + std::to_string(r) + "." + std::to_string(v));
  }
  // Only row 0 has pictures, one per value. Their ids fall in the gaps its step of 3 leaves: 1260
  // next to value 1259, 1263 next to 1262.
  for (int v = 0; v < counts[0]; ++v) m.sprite(screen, firstPicture + 3 * v, 360, 60, 160, 120, 2 + v % 8);
  m.list(screen, at);
}

}  // namespace

std::vector<uint8_t> feTestResourceFile() {
  Maker m;
  static const int16_t mainItems[5] = {1470, 1473, 1476, 1479, 1482}, mainBars[5] = {1472, 1475, 1478, 1481, 1484};
  static const int16_t diffItems[3] = {1455, 1458, 1461}, diffBars[3] = {1457, 1460, 1463};
  static const int16_t modeItems[5] = {1438, 1441, 1444, 1447, 1450}, modeBars[5] = {1440, 1443, 1446, 1449, 1452};
  listMenu(m, 32, mainItems, mainBars, 5);
  listMenu(m, 31, diffItems, diffBars, 3);
  listMenu(m, 30, modeItems, modeBars, 5);

  m.screen(33);
  m.sprite(33, 1500, 160, 120, 320, 80, 8);
  m.text(33, 1501, 260, 300, "PRESS START");

  {
    const int labels[4] = {1257, 1274, 1287, 1294}, bars[4] = {1273, 1286, 1293, 1300};
    const int first[4] = {1259, 1276, 1289, 1296}, step[4] = {3, 2, 2, 2}, counts[4] = {5, 5, 2, 2};
    trackScreen(m, 27, labels, bars, first, step, counts, 4, 1260);
  }
  {
    const int labels[4] = {1380, 1408, 1421, 1428}, bars[4] = {1435, 1419, 1426, 1433};
    const int first[4] = {1382, 1410, 1423, 1430}, step[4] = {3, 2, 2, 2}, counts[4] = {8, 5, 2, 2};
    trackScreen(m, 29, labels, bars, first, step, counts, 4, 1383);
  }
  {
    const int labels[4] = {1310, 1337, 1350, 1357}, bars[4] = {1312, 1349, 1356, 1363};
    const int first[4] = {1314, 1339, 1352, 1359}, step[4] = {3, 2, 2, 2}, counts[4] = {8, 5, 2, 2};
    trackScreen(m, 28, labels, bars, first, step, counts, 4, 1315);
  }
  {
    const int labels[2] = {1219, 1234}, bars[2] = {1233, 1248};
    const int first[2] = {1221, 1238}, step[2] = {3, 2}, counts[2] = {4, 5};
    trackScreen(m, 26, labels, bars, first, step, counts, 2, 1222);
  }
  m.screen(25);
  for (int k = 0; k < 10; ++k) {
    m.text(25, 1182 + 3 * k, 70, 300, "PRACTICE " + std::to_string(k));
    m.sprite(25, 1183 + 3 * k, 360, 60, 160, 120, 2 + k % 8);
  }
  // Riders: player 1 from 1147, player 2 from 1059; bikes: player 1 from 1105, player 2 from 1007.
  for (int screen : {24, 22}) {
    const int first = screen == 24 ? 1147 : 1059;
    m.screen(screen);
    for (int k = 0; k < 10; ++k) {
      m.text(screen, first + 3 * k, 100, 300, "RIDER " + std::to_string(k));
      m.sprite(screen, first + 1 + 3 * k, 360, 60, 160, 200, 2 + k % 8);
    }
  }
  for (int screen : {23, 21}) {
    // Each bike takes four ids, of which three are used: on screen 23, bike 0 has name 1105, power
    // 1106 and picture 1107, and bike 1 starts at 1109.
    const int first = screen == 23 ? 1105 : 1007;
    m.screen(screen);
    for (int k = 0; k < 10; ++k) {
      m.text(screen, first + 4 * k, 100, 300, "BIKE " + std::to_string(k));
      m.text(screen, first + 1 + 4 * k, 100, 330, "POWER " + std::to_string(k));
      m.sprite(screen, first + 2 + 4 * k, 360, 60, 200, 120, 2 + k % 8);
    }
  }
  m.screen(1);
  m.screen(20);
  m.sprite(20, -1, 248, 170, 198, 10, 9);
  for (int id : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18, 19, 34}) {
    m.screen(id);
    // The lone button has no neighbours to link, but list() still makes it the screen's saved
    // focus.
    m.list(id, {m.button(id, 2000 + id, 200, 200, "BACK")});
  }
  return m.write();
}

std::vector<uint8_t> feTestSoundFile(int blocks) {
  _SampleHeaderDisc h{};
  // Counts the sample data without the header: 2000 blocks give 32000. There must be at least one
  // block, because the end flag is written into the last one.
  h.length = 16 * blocks;
  h.sampleRate = 22050;
  h.pan = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  std::vector<uint8_t> out(sizeof h + size_t(h.length), 0);
  std::memcpy(out.data(), &h, sizeof h);
  // The rest of each block stays zero, so the sample decodes to silence.
  for (int b = 0; b < blocks; ++b) out[sizeof h + size_t(16 * b)] = 0x0C;  // shift 12, filter 0
  out.back() = 0;
  // The flags are the second byte of a block, hence the + 1.
  out[sizeof h + size_t(16 * (blocks - 1)) + 1] = 1;  // the end flag
  return out;
}
