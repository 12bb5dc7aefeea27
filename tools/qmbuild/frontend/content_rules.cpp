/*
 * Checks a finished front-end screen file: first its structure, through SM_CheckResource, then the
 * content rules for its screens, with each breach added as one line of text. The structural check
 * has to pass first, because the later steps follow offsets found in the file. fonts() and
 * strings() then fill the members that the text and sprite rules read, so they run before the
 * first screen. For each screen, walk() flattens the node tree into a list, and the rule methods
 * search that list by id or by file offset.
 */
#include "tools/qmbuild/frontend/content_rules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "engine/frame/texture_memory.h"
#include "game/records/attributes.h"
#include "tools/qmbuild/frontend/screen_ids.h"
#include "ui/resource_check.h"
#include "ui/resource_format.h"

namespace fedata {

namespace {

// Counted in the same blocks as the blockSize that ovTextureConfigure fills in, so sprites() can
// compare the sums directly.
constexpr uint32_t kRingBlocks = kOvTextureMemTop - kOvTextureMemBottom;
constexpr size_t kMaxFileBytes = 2u << 20;
constexpr int32_t kMaxBlockBytes = 64 * 1024;

// A node's fields copied out of the file, with its references turned into absolute file offsets.
// An offset identifies a node, and 0 means there is none.
struct Node {
  uint32_t at = 0;  // file offset
  int16_t id = -1;
  uint16_t type = 0;
  uint8_t alpha = 255;
  uint16_t flags = 0;
  int x = 0, y = 0, w = 0, h = 0;  // x and y on the screen (parents' positions added)
  uint32_t links[4] = {0, 0, 0, 0};
  uint32_t savedFocus = 0;
  uint32_t firstChild = 0;
  int firstChildType = 0;
  int32_t sprite = -1;
  _sm_text_body text{};
  bool underButton = false;
  uint32_t parentAt = 0;  // file offset of the parent node, 0 for the screen node
};

// Returns a zeroed value when the read would pass the end of the file. Offsets are 64-bit so that
// a sum of 32-bit table values cannot wrap round and look valid.
template <typename T>
T readAt(const std::vector<uint8_t>& f, uint64_t at) {
  T v{};
  if (at + sizeof v <= f.size()) std::memcpy(&v, f.data() + at, sizeof v);
  return v;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file name without folder or extension.
std::string stem(const std::string& name) {
  std::string s = lower(name);
  const size_t slash = s.find_last_of("\\/:");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  // Cuts at the first dot, not the last: "Fonts\Uni18.fnt" gives "uni18", and "a.b.fnt" gives "a".
  const size_t dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

// Holds references to the file and the fault list, so both must outlive it. Made for one run: the
// members gathered from the tables are not reset.
class Checker {
 public:
  Checker(const std::vector<uint8_t>& f, std::vector<std::string>& faults) : f_(f), faults_(faults) {}

  bool run() {
    SmCheckReport report{};
    if (!SM_CheckResource(f_.data(), uint32_t(f_.size()), &report)) {
      // The count is bounded by the array's size as well, so a larger count cannot read past the
      // stored issues.
      for (int i = 0; i < report.count && i < kSmCheckMaxIssues; ++i)
        fault("offset " + std::to_string(report.issues[i].offset) + ": " + report.issues[i].reason);
      return false;
    }
    if (readAt<uint32_t>(f_, 0) != kSmVersionEngineFonts) fault("the version is not 0x20010312");
    if (f_.size() >= kMaxFileBytes) fault("the file is " + std::to_string(f_.size()) + " bytes, not under 2 MB");
    fonts();
    strings();
    // A wrong number of screens is reported, but those present are still checked.
    const uint32_t screens = word(kSmScreenTableSize) / sizeof(_sm_screen_row);
    if (screens != kScreenCount)
      fault(std::to_string(screens) + " screens, not " + std::to_string(kScreenCount));
    for (uint32_t s = 0; s < screens; ++s) screen(int(s));
    // Judges by the whole list, so faults left in it by the caller would fail a good file;
    // checkFrontendExp clears it first.
    return faults_.empty();
  }

 private:
  // Header word w sits after the 4-byte version: word 0 is at offset 4, word 3 at 16.
  uint32_t word(int w) const { return readAt<uint32_t>(f_, 4 + 4 * uint64_t(w)); }
  void fault(const std::string& line) { faults_.push_back(line); }
  std::string where(int s) const {
    const ScreenIds* ids = screenIdsOf(s);
    return "screen " + std::to_string(s) + (ids ? std::string(" (") + ids->name + ")" : "");
  }

  void fonts() {
    const uint32_t n = word(kSmFontTableSize) / sizeof(_sm_font_row_named);
    fontCount_ = int(n);
    for (uint32_t i = 0; i < n; ++i) {
      const auto row = readAt<_sm_font_row_named>(f_, word(kSmFontTable) + uint64_t(i) * sizeof(_sm_font_row_named));
      // The name field may be filled to its end without a terminator, so the length is bounded.
      const std::string name(row.name, strnlen(row.name, sizeof row.name));
      const std::string st = stem(name);
      if (st == "uni18" || st == "highligh")
        fault("font " + std::to_string(i) + " \"" + name + "\" takes the name of a menu font and would replace it");
      if (row.row.kern == 0) fault("font " + std::to_string(i) + " \"" + name + "\" has no kerning");
      // Strictly greater, so the first of several equally tall fonts is the largest. texts()
      // recognises a title by this font.
      if (row.row.maxCharHeight > largestFontHeight_) {
        largestFontHeight_ = row.row.maxCharHeight;
        largestFont_ = int(i);
      }
      // The font's bitmap (8 bits a pixel) takes its share of the texture ring on every screen.
      const uint64_t data = word(kSmFontData) + uint64_t(uint32_t(row.row.pixelOffset));
      _ov_texture_configure c{};
      c.bitsPerPixel = 8;
      // Fixed places of width and height in the font image that fontPackImage writes.
      c.width = readAt<uint16_t>(f_, data + 1550);
      c.height = readAt<uint16_t>(f_, data + 1552);
      if (c.width > 0 && c.height > 0 && ovTextureConfigure(&c)) fontBlocks_ += c.blockSize;
    }
  }

  // Reads the first language only. A string's position in strings_ is its id, so the order must
  // not change.
  void strings() {
    if (word(kSmLanguageTableSize) < sizeof(_sm_language_row)) return;
    const auto lang = readAt<_sm_language_row>(f_, word(kSmLanguageTable));
    uint64_t at = word(kSmStringData) + uint64_t(uint32_t(lang.offset));
    const uint64_t end = uint64_t(word(kSmStringData)) + word(kSmStringDataSize);
    for (int32_t i = 0; i < lang.count && at < end; ++i) {
      std::string s;
      while (at < end && f_[at] != 0) s += char(f_[at++]);
      // Steps over the terminator. Empty strings keep their slot: the bytes A, 0, 0, B, 0 with a
      // count of 3 give ids 0 "A", 1 "" and 2 "B".
      ++at;
      strings_.push_back(s);
    }
  }
  std::string stringOf(const Node& n) const {
    return n.text.stringId >= 0 && size_t(n.text.stringId) < strings_.size() ? strings_[size_t(n.text.stringId)] : "";
  }

  // The screen's nodes, depth first from its screen node (the validator has vouched for the references).
  std::vector<Node> walk(uint64_t blockStart, uint64_t base) {
    std::vector<Node> nodes;
    // Each offset is visited once, so a reference back to an earlier node ends there instead of
    // looping.
    std::set<uint32_t> seen;
    struct Item {
      uint32_t at;
      int ox, oy;
      bool underButton;
      uint32_t parentAt;
    };
    std::vector<Item> stack = {{uint32_t(blockStart), 0, 0, false, 0}};
    while (!stack.empty()) {
      const Item it = stack.back();
      stack.pop_back();
      if (it.at == 0 || !seen.insert(it.at).second || it.at + sizeof(_smdlhdr) > f_.size()) continue;
      const auto h = readAt<_smdlhdr>(f_, it.at);
      Node n;
      n.at = it.at;
      n.id = h.ID;
      n.type = h.Type;
      n.alpha = h.Alpha;
      n.flags = h.Flags;
      // Positions in the file are relative to the parent: a child at x = 20 under a parent at 100
      // is stored as 120.
      n.x = it.ox + h.x;
      n.y = it.oy + h.y;
      n.w = h.w;
      n.h = h.h;
      n.underButton = it.underButton;
      n.parentAt = it.parentAt;
      // References count from base, the start of the first screen's block, for every screen; 0
      // stays 0 and means no node.
      auto ref = [&](uint32_t r) { return r == 0 ? 0u : uint32_t(base + r); };
      n.firstChild = ref(h.pChildren);
      if (n.firstChild != 0) n.firstChildType = readAt<_smdlhdr>(f_, n.firstChild).Type;
      const uint64_t body = it.at + sizeof(_smdlhdr);
      // Only the screen node and types from kSmButton up carry a link block after the header;
      // other types hold different data there, and their links stay 0.
      if (h.Type == kSmScreen || h.Type >= kSmButton) {
        const auto lb = readAt<_sm_link_block>(f_, body);
        n.links[0] = ref(lb.up), n.links[1] = ref(lb.down), n.links[2] = ref(lb.left), n.links[3] = ref(lb.right);
        n.savedFocus = ref(lb.savedFocus);
      }
      if (h.Type == kSmSprite) n.sprite = readAt<int32_t>(f_, body);
      if (h.Type == kSmText) n.text = readAt<_sm_text_body>(f_, body);
      nodes.push_back(n);
      // Siblings after children, so the list keeps depth-first order.
      if (h.pNext != 0 && h.Type != kSmScreen) stack.push_back({ref(h.pNext), it.ox, it.oy, it.underButton, it.parentAt});
      // Pushed last and therefore popped first. Children start from this node's screen position,
      // while siblings share the parent's, and the mark for being under a button passes down to
      // every depth.
      if (h.pChildren != 0)
        stack.push_back({ref(h.pChildren), n.x, n.y, it.underButton || h.Type == kSmButton, it.at});
    }
    return nodes;
  }

  // Returns the first match in depth-first order.
  const Node* byId(const std::vector<Node>& nodes, int id) const {
    for (const Node& n : nodes)
      if (n.id == id) return &n;
    return nullptr;
  }
  const Node* byAt(const std::vector<Node>& nodes, uint32_t at) const {
    for (const Node& n : nodes)
      if (n.at == at) return &n;
    return nullptr;
  }
  // The label (first child) of a button, or null.
  const Node* labelOf(const std::vector<Node>& nodes, const Node& button) const {
    return button.firstChild != 0 ? byAt(nodes, button.firstChild) : nullptr;
  }
  // The three conditions a focus target must meet; items() and links() both rely on this one
  // definition.
  bool isButton(const Node& n) const {
    return n.type == kSmButton && (n.flags & kSmLinkable) != 0 && n.firstChildType == kSmText;
  }
  static std::string idText(const Node& n) { return n.id >= 0 ? "node " + std::to_string(n.id) : "an unnamed node"; }

  void screen(int s) {
    const uint64_t rowAt = word(kSmScreenTable) + uint64_t(s) * sizeof(_sm_screen_row);
    const auto row = readAt<_sm_screen_row>(f_, rowAt);
    const auto first = readAt<_sm_screen_row>(f_, word(kSmScreenTable));
    if (row.size >= kMaxBlockBytes) fault(where(s) + ": its block is " + std::to_string(row.size) + " bytes, not under 64 KB");
    // Taken from the first row, not this screen's own, because references in all blocks share that
    // origin. Only the start of the walk uses this screen's offset.
    const uint64_t base = uint64_t(word(kSmScreenData)) + uint64_t(uint32_t(first.offset));
    const std::vector<Node> nodes = walk(uint64_t(word(kSmScreenData)) + uint64_t(uint32_t(row.offset)), base);
    const ScreenIds* table = screenIdsOf(s);
    if (table == nullptr) {
      // A screen id without a table entry may exist, but only with its screen node alone.
      if (nodes.size() > 1) fault(where(s) + ": has nodes but no screen uses this id");
      return;
    }
    // A walk yields the screen node first, so one node means an empty screen. Returning here also
    // guarantees that the methods below can use nodes.front().
    if (nodes.size() <= 1) {
      fault(where(s) + ": is bare");
      return;
    }
    for (int id : table->named)
      if (byId(nodes, id) == nullptr) fault(where(s) + ": node " + std::to_string(id) + " is missing");
    // A search by id finds the first node that has it: a second would never be reached.
    std::set<int> ids;
    // Negative ids mean unnamed and may repeat; the screen node's id is left out as well.
    for (const Node& n : nodes)
      if (n.id >= 0 && n.type != kSmScreen && !ids.insert(n.id).second)
        fault(where(s) + ": node " + std::to_string(n.id) + " is given twice");
    items(s, *table, nodes);
    links(s, nodes);
    texts(s, nodes);
    bikePanels(s, nodes);
    sprites(s, nodes);
  }

  // Checks that the screen's items form one vertical chain in the table's order, with matching
  // links, positions, brightness and first focus.
  void items(int s, const ScreenIds& ids, const std::vector<Node>& nodes) {
    std::vector<const Node*> found;
    for (int id : ids.items) {
      const Node* n = byId(nodes, id);
      if (n == nullptr) {
        fault(where(s) + ": node " + std::to_string(id) + " is missing");
        continue;
      }
      if (!isButton(*n))
        fault(where(s) + ": node " + std::to_string(id) + " is not a linkable button with its label as first child");
      found.push_back(n);
    }
    // With an item missing, its neighbours would be compared with the wrong nodes and give
    // misleading faults, so the chain is checked only when complete.
    if (found.size() != ids.items.size()) return;
    for (size_t i = 0; i < found.size(); ++i) {
      const bool last = i + 1 == found.size();
      // For items A, B, C that wrap, C links down to A and A links up to C; without wrapping both
      // links must be 0. A single item must have no link to itself, even on a wrapping screen.
      const uint32_t wantDown = last ? (ids.wraps && found.size() > 1 ? found[0]->at : 0) : found[i + 1]->at;
      const bool firstItem = i == 0;
      const uint32_t wantUp = firstItem ? (ids.wraps && found.size() > 1 ? found.back()->at : 0) : found[i - 1]->at;
      if (found[i]->links[1] != wantDown)
        fault(where(s) + ": node " + std::to_string(found[i]->id) + " does not link down to the next item" +
              (last ? (ids.wraps ? " (the first)" : " (none)") : ""));
      if (found[i]->links[0] != wantUp)
        fault(where(s) + ": node " + std::to_string(found[i]->id) + " does not link up to the item before" +
              (firstItem ? (ids.wraps ? " (the last)" : " (none)") : ""));
      // All items share the first one's x, and each lies strictly below the one before.
      if (i > 0 && (found[i]->x != found[0]->x || found[i]->y <= found[i - 1]->y))
        fault(where(s) + ": node " + std::to_string(found[i]->id) + " is out of the items' column");
    }
    // Where the handlers dim, item 0 starts bright and the rest dimmed; elsewhere nothing would
    // brighten a dimmed item when the focus reaches it, so every item is bright (the race set-up
    // screens 26-29 light only their bars).
    static const std::set<int> dimming = {19, 30, 31, 32};
    {
      for (size_t i = 0; i < found.size(); ++i) {
        // On screen 30 the items must have alpha 255, 127, 127 and so on; on screen 26 all must
        // have 255.
        const int want = i == 0 || dimming.count(s) == 0 ? 255 : 127;
        if (found[i]->alpha != want)
          fault(where(s) + ": node " + std::to_string(found[i]->id) + " has alpha " + std::to_string(found[i]->alpha) +
                ", not " + std::to_string(want));
      }
    }
    const Node& root = nodes.front();
    if (!found.empty() && root.savedFocus != found[0]->at)
      fault(where(s) + ": the first focus is not node " + std::to_string(found[0]->id));
  }

  // Checks every place the focus can go, not just the listed items: each link must be empty or end
  // on a usable button of this same screen.
  void links(int s, const std::vector<Node>& nodes) {
    auto target = [&](uint32_t at, const std::string& what) {
      if (at == 0) return;
      const Node* t = byAt(nodes, at);
      if (t == nullptr || !isButton(*t))
        fault(where(s) + ": " + what + " lands on " + (t ? idText(*t) : "no node") +
              ", not a linkable button with its label as first child");
    };
    target(nodes.front().savedFocus, "the first focus");
    static const char* const kDirections[4] = {"up", "down", "left", "right"};
    for (const Node& n : nodes) {
      if (n.type >= kSmButton && n.id >= 0 && n.id < kScreenCount)
        fault(where(s) + ": control " + std::to_string(n.id) + " takes a screen's id");
      // Focus shows only as the label's highlighted font: it must differ from the normal one.
      const Node* label = n.type == kSmButton ? labelOf(nodes, n) : nullptr;
      if (label != nullptr && label->type == kSmText && label->text.highlightFont == label->text.font)
        fault(where(s) + ": the label of " + idText(n) + " does not change font when focused");
      // Links of nodes that cannot take the focus are ignored. The screen node is skipped too, as
      // its saved focus was checked above.
      if ((n.flags & kSmLinkable) == 0 || n.type == kSmScreen) continue;
      for (int d = 0; d < 4; ++d) target(n.links[d], idText(n) + "'s " + kDirections[d] + " link");
    }
  }

  // Besides fonts and bounds, looks for a title: a non-empty text outside any button, set in the
  // tallest font.
  void texts(int s, const std::vector<Node>& nodes) {
    bool titled = false;
    for (const Node& n : nodes) {
      if (n.type != kSmText) continue;
      const int8_t fonts[3] = {n.text.font, n.text.highlightFont, n.text.skippedFont};
      for (int8_t font : fonts)
        if (font < 0 || font >= fontCount_) {
          fault(where(s) + ": the text of " + idText(n) + " does not set all three fonts to fonts of the file");
          // One fault per text is enough, even when several of its fonts are wrong.
          break;
        }
      // The right and bottom edges may touch the limit: x + w = 640 is still inside.
      if (n.x < 0 || n.y < 0 || n.x + n.w > 640 || n.y + n.h > 448)
        fault(where(s) + ": the text of " + idText(n) + " lies outside 640 x 448");
      if (!n.underButton && n.text.font == largestFont_ && !stringOf(n).empty()) titled = true;
    }
    if (!titled) fault(where(s) + ": has no title");
    // The rider screens name the game's riders, in the table's order.
    static const std::map<int, int> riderNames = {{24, 1147}, {22, 1059}, {7, 336}};
    // Maps a screen to the node of its first rider, with the others 3 ids apart: on screen 24 they
    // are 1147, 1150, 1153 and so on.
    const auto r = riderNames.find(s);
    if (r != riderNames.end()) {
      for (int k = 0; k < kQmRiders; ++k) {
        const Node* n = byId(nodes, r->second + 3 * k);
        std::string want = qmRiderAttributes[k].name;
        // The screens carry the names in capitals, so the table's name is raised before the
        // comparison; a missing node is passed over here.
        for (char& c : want) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (n != nullptr && (n->type != kSmText || stringOf(*n) != want))
          fault(where(s) + ": node " + std::to_string(n->id) + " does not name rider " + std::to_string(k) + " (" + want +
                ")");
      }
    }
  }

  // The bike screens' panels show the bike table's four levels (acceleration, top speed, traction,
  // suspension) as the widths of their filled bars, 50 pixels a level.
  void bikePanels(int s, const std::vector<Node>& nodes) {
    static const std::map<int, int> panels = {{23, 1106}, {21, 1008}, {3, 72}};
    // The panels lie 4 ids apart: screen 23 has 1106, 1110, ... up to 1142, for bikes 0 to 9.
    const auto p = panels.find(s);
    if (p == panels.end()) return;
    for (int k = 0; k < 10; ++k) {
      const Node* panel = byId(nodes, p->second + 4 * k);
      if (panel == nullptr) continue;
      std::vector<const Node*> rects;
      // Only direct children count, and they come in the order of the sibling chain, which the
      // pairing below depends on.
      for (const Node& n : nodes)
        if (n.parentAt == panel->at && n.type == kSmShadedRect) rects.push_back(&n);
      const _QmBikeAttributes& a = qmBikeAttributes[k];
      const int levels[4] = {a.acceleration, a.topspeed, a.traction, a.suspension};
      bool kept = rects.size() == 8;
      // The eight rectangles form four pairs, and the second of each is the filled bar: a level of
      // 3 must be 150 wide. The first of each pair is not measured.
      for (size_t r = 0; kept && r < 4; ++r) kept = rects[2 * r + 1]->w == 50 * levels[r];
      if (!kept)
        fault(where(s) + ": node " + std::to_string(panel->id) + " does not show bike " + std::to_string(k) +
              "'s levels from the bike table");
    }
  }

  void sprites(int s, const std::vector<Node>& nodes) {
    const uint32_t count = word(kSmSpriteTableSize) / sizeof(_sm_sprite_row);
    // A set, so a sprite shown by several nodes takes its blocks once. An index outside the table
    // is counted as sprite 0.
    std::set<int32_t> used;
    for (const Node& n : nodes)
      if (n.type == kSmSprite) used.insert(n.sprite >= 0 && uint32_t(n.sprite) < count ? n.sprite : 0);
    // Starts from the fonts' share, which fonts() summed once for the whole file.
    uint64_t blocks = fontBlocks_;
    for (int32_t i : used) {
      const auto row = readAt<_sm_sprite_row>(f_, word(kSmSpriteTable) + uint64_t(i) * sizeof(_sm_sprite_row));
      if (row.bitsPerPixel == 24) fault(where(s) + ": sprite " + std::to_string(i) + " is 24-bit");
      _ov_texture_configure c{};
      c.bitsPerPixel = uint32_t(row.bitsPerPixel);
      c.width = uint32_t(row.width);
      c.height = uint32_t(row.height);
      if (ovTextureConfigure(&c)) blocks += c.blockSize;
    }
    // Filling the ring exactly is allowed.
    if (blocks > kRingBlocks)
      fault(where(s) + ": its sprites and the fonts take " + std::to_string(blocks) + " blocks of the " +
            std::to_string(kRingBlocks) + "-block texture ring");
    // Track pictures: no two alike on one screen.
    static const std::map<int, std::pair<int, int>> pictures = {
        {25, {1183, 10}}, {26, {1222, 4}}, {27, {1260, 5}}, {28, {1315, 8}}, {29, {1383, 8}}};
    // Each entry gives the first picture's node and how many follow at steps of 3: screen 26 has
    // 1222, 1225, 1228 and 1231.
    const auto p = pictures.find(s);
    if (p == pictures.end()) return;
    std::vector<std::pair<int, std::vector<uint8_t>>> seen;
    for (int k = 0; k < p->second.second; ++k) {
      const Node* n = byId(nodes, p->second.first + 3 * k);
      if (n == nullptr || n->type != kSmSprite || n->sprite < 0 || uint32_t(n->sprite) >= count) continue;
      const auto row = readAt<_sm_sprite_row>(f_, word(kSmSpriteTable) + uint64_t(n->sprite) * sizeof(_sm_sprite_row));
      const uint64_t at = uint64_t(word(kSmSpriteData)) + uint64_t(uint32_t(row.pixelOffset));
      // Multiplies before dividing, so 4-bit pictures come out right: 64 x 64 at 4 bits is 2048
      // bytes.
      const uint64_t bytes = uint64_t(row.width) * uint64_t(row.height) * uint64_t(row.bitsPerPixel) / 8;
      // Pixels running past the end of the file are skipped here without a fault.
      if (at + bytes > f_.size()) continue;
      std::vector<uint8_t> pixels(f_.begin() + long(at), f_.begin() + long(at + bytes));
      // Compares only the raw pixel bytes. A picture equal to two earlier ones gives two faults.
      for (const auto& [id, other] : seen)
        if (other == pixels)
          fault(where(s) + ": the pictures of nodes " + std::to_string(id) + " and " + std::to_string(n->id) + " are alike");
      seen.push_back({n->id, std::move(pixels)});
    }
  }

  const std::vector<uint8_t>& f_;
  std::vector<std::string>& faults_;
  int fontCount_ = 0;
  int largestFont_ = -1;
  // Starts below any real height, so even a font of height 0 becomes the largest when it comes
  // first.
  int largestFontHeight_ = -1;
  uint64_t fontBlocks_ = 0;
  std::vector<std::string> strings_;
};

}  // namespace

// Returns true only when no fault was found; the list never carries over lines from an earlier
// call.
bool checkFrontendExp(const std::vector<uint8_t>& file, std::vector<std::string>& faults) {
  faults.clear();
  return Checker(file, faults).run();
}

}  // namespace fedata
