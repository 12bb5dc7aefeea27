/*
 * Builds the front end's resource file in memory: five fonts, the menu and career screens, and one
 * string table, handed back as bytes. One Build object runs through the whole job and holds the
 * resource, the strings and the sprites, so screens share both texts and pictures. Each screen
 * function makes a Screen, whose constructor adds the root, backdrop and title, then adds nodes
 * and joins them by node index. Fonts go in first and the string table last, because texts refer
 * to both by number. The finished bytes reach the caller only after the writer and the content
 * check have both passed.
 */
#include "tools/qmbuild/frontend/frontend_exp.h"

#include <map>

#include "game/records/attributes.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/frontend/content_rules.h"
#include "tools/qmbuild/frontend/pictures.h"
#include "tools/qmbuild/frontend/screen_ids.h"
#include "tools/qmbuild/small_files.h"
#include "tools/qmbuild/ui_resource_writer.h"

namespace fedata {

// Same order as the Font values: makeFonts adds the fonts in this order and a text node stores the
// value as its font number, so a reordering here has to be made in both other places.
const char* const kResourceFontNames[5] = {"fe_menu18", "fe_menu18hi", "fe_title25", "fe_small14", "fe_small14hi"};

// Turns a zero-based menu position into a track code. Indoor skips 1 and 3 (k 0, 1, 2 give i02,
// i04, i05) and outdoor skips 2 and 5 (k 0 to 3 give o01, o03, o04, o06); other letters simply
// count from 1. Numbers below ten get a leading zero, so k = 7 gives i10 but b08.
std::string trackCode(char letter, int k) {
  int number = k + 1;
  if (letter == 'i') number = k == 0 ? 2 : k + 3;
  if (letter == 'o') number = k == 0 ? 1 : k <= 2 ? k + 2 : k + 3;
  std::string code(1, letter);
  if (number < 10) code += '0';
  return code + std::to_string(number);
}

namespace {

using qmbuild::fail;

// kHigh and kSmallHigh are the highlighted partners of kMenu and kSmall: same face and size,
// another colour, so a label keeps its width when it gains focus. kTitle has no partner and is
// used for both states.
enum Font : int8_t { kMenu = 0, kHigh = 1, kTitle = 2, kSmall = 3, kSmallHigh = 4 };
enum Align : uint16_t { kLeft = 0, kCentre = 1, kRight = 2 };

constexpr uint32_t kOpaque = 0xFF000000u;  // scaled by the context alpha (0x80) / 255: opaque
constexpr int16_t kWidth = 640, kHeight = 448;

// Shared state of one build: the resource, its strings and the sprites made so far.
class Build {
 public:
  UiResourceBuilder res{kSmVersionEngineFonts};
  std::string error;

  // Interns a text: equal strings share one id, so the twelve "LOCKED" marks cost one entry. The
  // id is the position in strings_, which is why entries may be appended but not sorted or removed
  // before the table is written.
  int32_t str(const std::string& s) {
    auto it = ids_.find(s);
    if (it != ids_.end()) return it->second;
    const int32_t id = int32_t(strings_.size());
    strings_.push_back(s);
    ids_[s] = id;
    return id;
  }
  const std::vector<std::string>& strings() const { return strings_; }

  // A sprite made once and shared by every screen that shows it; -1 when it cannot be made.
  int sprite(const std::string& key, bool (*make)(int, UiSprite&, std::string*), int arg) {
    // A failed picture is not cached. The caller gets -1 and the message stays in `error`, which
    // frontendExpFile tests once all screens are laid out; that lets the screen functions return
    // nothing.
    auto it = sprites_.find(key);
    if (it != sprites_.end()) return it->second;
    UiSprite s;
    if (!make(arg, s, &error)) return -1;
    return sprites_[key] = res.addSprite(s);
  }
  // Uses the same cache as sprite(), keyed by the track code. Codes are a letter and a number, so
  // they do not meet the other keys, such as "bar" or "rider0". The practice screen thus reuses
  // the pictures made for the race screens.
  int trackSprite(const std::string& code) {
    auto it = sprites_.find(code);
    if (it != sprites_.end()) return it->second;
    UiSprite s;
    // The namespace has to be spelled out, since inside the class the plain name means this
    // method.
    if (!fedata::trackSprite(code, s, &error)) return -1;
    return sprites_[code] = res.addSprite(s);
  }

 private:
  std::vector<std::string> strings_;
  std::map<std::string, int32_t> ids_;
  std::map<std::string, int> sprites_;
};

// These wrappers give the picture makers the one signature that Build::sprite takes as a function
// pointer; a picture with a single form ignores the number.
bool makeBar(int, UiSprite& s, std::string* e) { return barSprite(s, e); }
bool makeTrophy(int, UiSprite& s, std::string* e) { return trophySprite(s, e); }

// One screen being laid out; node indices are the builder's.
class Screen {
 public:
  // The root is added before anything else and becomes node 0, the parent passed for top-level
  // nodes and the node on which focus() stores its result. The backdrop follows at once so that
  // later nodes lie over it.
  Screen(Build& b, int id, const std::string& title) : b_(b), id_(id) {
    UiNode root;
    root.w = kWidth;
    root.h = kHeight;
    b_.res.addScreen(id, root);
    // Backdrop: deep blue at the top to near black at the bottom; then the title with a rule under it.
    rect(0, -1, 0, 0, kWidth, kHeight, 0x000C1C40, 0x000C1C40, 0x00020408, 0x00020408);
    text(0, -1, 0, 22, kWidth, title, kTitle, kTitle, kCentre);
    rect(0, -1, 120, 60, 400, 2, 0x00FF8C14, 0x00FF8C14, 0x00FF8C14, 0x00FF8C14);
  }

  int id() const { return id_; }

  // The returned index is what parents, links and the saved focus use. It is not the node's id,
  // which is the number the screen's handlers search for; decoration gets id -1.
  int add(UiNode n) { return b_.res.addNode(id_, n); }
  UiNode& node(int index) { return b_.res.node(id_, index); }

  int group(int parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t alpha = 255) {
    UiNode n = base(kSmGroup, parent, id, x, y, w, h, alpha);
    return add(n);
  }
  int text(int parent, int16_t id, int16_t x, int16_t y, int16_t w, const std::string& s, Font normal = kMenu,
           Font high = kMenu, Align align = kLeft, uint8_t alpha = 255) {
    // The box height follows the normal font: 30 for the title, 16 for kSmall and 22 for the rest.
    // button() centres its label by these heights.
    UiNode n = base(kSmText, parent, id, x, y, w, normal == kTitle ? 30 : normal == kSmall ? 16 : 22, alpha);
    // The skipped font repeats the normal one, so a skipped text looks like an unfocused one.
    // Texts that take no focus are given the same font for normal and highlighted.
    n.text = {normal, 0, high, 0, normal, 0, uint16_t(align), b_.str(s), 0};
    return add(n);
  }
  int sprite(int parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, int sprite, uint8_t alpha = 255) {
    UiNode n = base(kSmSprite, parent, id, x, y, w, h, alpha);
    n.sprite = sprite;
    return add(n);
  }
  int rect(int parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t tl, uint32_t tr, uint32_t bl,
           uint32_t br, uint8_t alpha = 255) {
    UiNode n = base(kSmShadedRect, parent, id, x, y, w, h, alpha);
    // Callers write colours as plain 0x00RRGGBB-style words with an empty top byte; the top byte
    // is filled here, so translucency comes from the node's alpha alone.
    const uint32_t c[4] = {tl | kOpaque, tr | kOpaque, bl | kOpaque, br | kOpaque};
    for (int i = 0; i < 4; ++i) n.colours[i] = c[i];
    return add(n);
  }
  // A button and its label, centred or left in the button.
  int button(int parent, int16_t id, int16_t x, int16_t y, int16_t w, const std::string& label, Align align = kCentre,
             uint8_t alpha = 255, Font font = kMenu) {
    // Buttons are 32 high. The label is the first child and is added directly after the button, so
    // its index is the button's plus one; audioScreen depends on that.
    UiNode n = base(kSmButton, parent, id, x, y, w, 32, alpha);
    n.flags = kSmVisible | kSmLinkable;
    const int b = add(n);
    // Label positions are relative to the button. The offsets centre the text box in 32 lines: (32
    // - 16) / 2 = 8 for the small font and (32 - 22) / 2 = 5 for the menu font. A left label is
    // inset by 12 and loses the same 12 in width.
    text(b, -1, align == kLeft ? 12 : 0, font == kSmall ? 8 : 5, int16_t(align == kLeft ? w - 12 : w), label, font,
         font == kSmall ? kSmallHigh : kHigh, align);
    return b;
  }
  // Up/down links between neighbours in item order; the ends meet only when `wrap`.
  void chain(const std::vector<int>& items, bool wrap) {
    // Each step writes both directions of one pair. For items a, b, c the result is a-b and b-c;
    // with `wrap`, the last step also sets c.down = a and a.up = c. An empty list does nothing.
    for (size_t i = 0; i < items.size(); ++i) {
      const bool last = i + 1 == items.size();
      if (!last || wrap) {
        const int next = items[last ? 0 : i + 1];
        // Keeps a one-item list with `wrap` from linking the button to itself.
        if (next != items[i]) {
          node(items[i]).down = next;
          node(next).up = items[i];
        }
      }
    }
  }
  // Takes a node index, not an id, and stores it on the root.
  void focus(int index) { node(0).savedFocus = index; }

  // The menu pattern: `ids` items in a centred column from y0, each with its bar (`bars`, -1 none) behind it.
  // Items after the first start dimmed when the screen's handlers brighten the highlighted one (`dims`).
  std::vector<int> menu(const std::vector<int>& ids, const std::vector<int>& bars,
                        const std::vector<std::string>& labels, int16_t y0, int16_t step, bool dims = true,
                        bool wrap = false) {
    // If the bar picture cannot be made, the menu is still laid out without bars; the message left
    // in Build::error makes the whole build fail later.
    const int bar = b_.sprite("bar", makeBar, 0);
    std::vector<int> items;
    for (size_t i = 0; i < ids.size(); ++i) {
      const int16_t y = int16_t(y0 + step * int(i));
      // With `dims` set, the first item and its bar start at 255 and the rest at 127, which
      // matches the saved focus on the first item below.
      const uint8_t alpha = i == 0 || !dims ? 255 : 127;
      // The bar goes in before its button so that it lies beneath it. It is 40 high and starts 4
      // above the 32-high button, leaving 4 lines on either side; both are centred on x 320. An
      // empty `bars` list gives a menu without bars.
      if (i < bars.size() && bar >= 0) sprite(0, int16_t(bars[i]), 170, int16_t(y - 4), 300, 40, bar, alpha);
      items.push_back(button(0, int16_t(ids[i]), 200, y, 240, labels[i], kCentre, alpha));
    }
    chain(items, wrap);
    // Needs at least one id, and `labels` must be as long as `ids`.
    focus(items[0]);
    return items;
  }

 private:
  UiNode base(uint16_t type, int parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t alpha) {
    UiNode n = uiNode(type, parent, id, x, y, w, h);
    n.alpha = alpha;
    return n;
  }

  Build& b_;
  int id_;
};

std::string upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which a plain char above 127 may
  // have.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Start alpha for nodes that take turns at one spot. All the alternatives exist in the file from
// the start, and the one to be seen first gets 255 while the others get 0.
uint8_t shown(bool on) { return on ? 255 : 0; }

// --- The screens -------------------------------------------------------------

void startScreen(Build& b) {
  Screen s(b, 33, "");
  s.text(0, -1, 0, 150, kWidth, "MOTOCROSS", kTitle, kTitle, kCentre);
  s.text(0, -1, 0, 190, kWidth, "SUPERCROSS  -  BAJA  -  FREESTYLE", kSmall, kSmall, kCentre);
  s.text(0, -1, 0, 330, kWidth, "PRESS START", kHigh, kHigh, kCentre);
}

// On these menus the ids rise by three and a bar's id is its item's plus two: 1470 and 1472, then
// 1473 and 1475. Keep the two lists in step, as menu() pairs them by position.
void simpleMenus(Build& b) {
  {
    Screen s(b, 32, "MAIN MENU");
    s.menu({1470, 1473, 1476, 1479, 1482}, {1472, 1475, 1478, 1481, 1484},
           {"ONE PLAYER", "TWO PLAYERS", "CAREER", "TROPHY CASE", "OPTIONS"}, 120, 52);
  }
  {
    Screen s(b, 31, "DIFFICULTY");
    s.menu({1455, 1458, 1461}, {1457, 1460, 1463}, {"EASY", "MEDIUM", "HARD"}, 150, 56);
  }
  {
    Screen s(b, 30, "RACE TYPE");
    s.menu({1438, 1441, 1444, 1447, 1450}, {1440, 1443, 1446, 1449, 1452},
           {"BAJA", "INDOOR", "OUTDOOR", "FREESTYLE", "PRACTICE"}, 120, 52);
  }
  {
    Screen s(b, 19, "OPTIONS");
    s.menu({987, 990, 993, 996, 999}, {989, 992, 995, 998, 1001},
           {"CONTROLLER", "AUDIO", "VIBRATION", "SAVE CAREER", "CREDITS"}, 120, 52);
  }
}

// A race set-up screen: the track picture, then rows of a label button and its value texts.
struct TrackScreen {
  // `labels` and `bars` have one entry per row, `names` and `pictures` one per track. `values` is
  // one shorter than `labels`, because row 0 takes its value ids from `names`. The letter selects
  // the track codes, and 'f' also selects the two-row layout.
  int screen;
  char letter;
  const char* title;
  const char* kind;
  std::vector<int> labels, bars, names, pictures;
  std::vector<std::vector<int>> values;  // rows 1 on
};

void trackScreen(Build& b, const TrackScreen& t) {
  Screen s(b, t.screen, t.title);
  // All the pictures lie on the same spot. If one cannot be made, the screen is left without rows,
  // and the build fails on the message once all screens have run.
  for (size_t k = 0; k < t.pictures.size(); ++k) {
    const int sprite = b.trackSprite(trackCode(t.letter, int(k)));
    if (sprite < 0) return;
    s.sprite(0, int16_t(t.pictures[k]), 240, 72, 160, 160, sprite, shown(k == 0));
  }
  const bool freestyle = t.letter == 'f';
  std::vector<std::vector<std::string>> texts;
  // The number shown is the place in the list and the code is the track's own, so the third indoor
  // entry reads "INDOOR 3  (i05)".
  std::vector<std::string> names;
  for (size_t k = 0; k < t.names.size(); ++k)
    names.push_back(std::string(t.kind) + " " + std::to_string(k + 1) + "  (" + trackCode(t.letter, int(k)) + ")");
  texts.push_back(names);
  if (freestyle) {
    texts.push_back({"1 MINUTE", "2 MINUTES", "3 MINUTES", "5 MINUTES", "10 MINUTES"});
  } else {
    // Rows of `texts` run parallel to the rows of ids, and each needs at least as many entries as
    // its id list.
    texts.push_back({"3 LAPS", "4 LAPS", "5 LAPS", "10 LAPS", "20 LAPS"});
    // The first text of a row is the one visible at the start, so the order of the pair is the
    // default: computer riders begin ON and catch-up begins OFF.
    texts.push_back({"ON", "OFF"});
    texts.push_back({"OFF", "ON"});
  }
  const std::vector<std::string> rowLabels =
      freestyle ? std::vector<std::string>{"TRACK", "TIME"}
                : std::vector<std::string>{"TRACK", "LAPS", "COMPUTER RIDERS", "CATCH-UP"};
  const int bar = b.sprite("bar", makeBar, 0);
  std::vector<int> items;
  for (size_t r = 0; r < t.labels.size(); ++r) {
    // Four rows start at 252, 296, 340 and 384, so the last button ends at 416, inside the 448
    // lines.
    const int16_t y = int16_t(252 + 44 * int(r));
    // Up and Down light the bars only, so every row label stays bright; the focused one shows
    // in the highlight font.
    if (bar >= 0) s.sprite(0, int16_t(t.bars[r]), 50, int16_t(y - 4), 540, 40, bar, r == 0 ? 255 : 127);
    items.push_back(s.button(0, int16_t(t.labels[r]), 60, y, 230, rowLabels[r], kLeft, 255));
    // Row r reads values[r - 1]. Its texts sit 5 below the row's top, the same offset as the label
    // inside the button, so label and value share a line.
    const std::vector<int>& ids = r == 0 ? t.names : t.values[r - 1];
    for (size_t v = 0; v < ids.size(); ++v)
      s.text(0, int16_t(ids[v]), 310, int16_t(y + 5), 280, texts[r][v], kMenu, kMenu, kLeft, shown(v == 0));
  }
  s.chain(items, false);
  s.focus(items[0]);
}

void trackScreens(Build& b) {
  trackScreen(b, {27, 'b', "BAJA RACE", "BAJA", {1257, 1274, 1287, 1294}, {1273, 1286, 1293, 1300},
                  idRange(1259, 5, 3), idRange(1260, 5, 3), {idRange(1276, 5, 2), {1289, 1291}, {1296, 1298}}});
  trackScreen(b, {29, 'i', "INDOOR RACE", "INDOOR", {1380, 1408, 1421, 1428}, {1435, 1419, 1426, 1433},
                  idRange(1382, 8, 3), idRange(1383, 8, 3), {idRange(1410, 5, 2), {1423, 1425}, {1430, 1432}}});
  trackScreen(b, {28, 'o', "OUTDOOR RACE", "OUTDOOR", {1310, 1337, 1350, 1357}, {1312, 1349, 1356, 1363},
                  idRange(1314, 8, 3), idRange(1315, 8, 3), {idRange(1339, 5, 2), {1352, 1354}, {1359, 1361}}});
  trackScreen(b, {26, 'f', "FREESTYLE", "FREESTYLE", {1219, 1234}, {1233, 1248}, idRange(1221, 4, 3),
                  idRange(1222, 4, 3), {idRange(1238, 5, 2)}});
  // Practice: ten tracks stepped with Left and Right.
  Screen s(b, 25, "PRACTICE");
  // The first three Baja, indoor and outdoor codes that trackCode gives, then the first freestyle
  // one.
  const char* const codes[10] = {"b01", "b02", "b03", "i02", "i04", "i05", "o01", "o03", "o04", "f01"};
  for (int k = 0; k < 10; ++k) {
    const int sprite = b.trackSprite(codes[k]);
    if (sprite < 0) return;
    // Picture and caption ids alternate in steps of three: track k has its caption at 1182 + 3k
    // and its picture at 1183 + 3k, so the tenth uses 1209 and 1210. The screen has no buttons and
    // so no links or saved focus.
    s.sprite(0, int16_t(1183 + 3 * k), 240, 90, 160, 160, sprite, shown(k == 0));
    s.text(0, int16_t(1182 + 3 * k), 0, 270, kWidth, "TRACK " + upper(codes[k]), kMenu, kMenu, kCentre, shown(k == 0));
  }
  s.text(0, -1, 0, 380, kWidth, "LEFT / RIGHT: CHOOSE A TRACK", kSmall, kSmall, kCentre);
}

bool makeRider(int k, UiSprite& s, std::string* e) { return riderSprite(k, s, e); }
bool makeBike(int k, UiSprite& s, std::string* e) { return bikeSprite(k, s, e); }

// Ten riders: names from the game's rider table (the tenth is never stepped to and repeats the first).
void riderScreen(Build& b, int screen, const std::string& title, int firstName, int firstPicture, int step) {
  Screen s(b, screen, title);
  for (int k = 0; k < 10; ++k) {
    // The cache key leaves out the screen, so the three rider screens and the skills screen share
    // ten pictures.
    const int sprite = b.sprite("rider" + std::to_string(k), makeRider, k);
    if (sprite < 0) return;
    s.sprite(0, int16_t(firstPicture + step * k), 224, 80, 192, 192, sprite, shown(k == 0));
    // The remainder keeps the tenth entry inside the rider table; the picture above still uses k
    // itself.
    s.text(0, int16_t(firstName + step * k), 0, 290, kWidth, upper(qmRiderAttributes[k % kQmRiders].name), kMenu, kMenu,
           kCentre, shown(k == 0));
  }
  s.text(0, -1, 0, 330, kWidth, "STABILITY  -  CORNERING  -  JUMPING  -  STUNTS", kSmall, kSmall, kCentre);
  s.text(0, -1, 0, 390, kWidth, "LEFT / RIGHT: CHOOSE    ACCEPT: CONFIRM", kSmall, kSmall, kCentre);
}

std::string bikeName(int k) {
  static const char* const kClass[4] = {"", "125 CC", "250 CC", "400 CC"};
  // The class name comes from the acceleration level, and the mask keeps the index within the four
  // names. A bike with k = 4 and level 2 is called "250 CC  BIKE 5".
  return std::string(kClass[qmBikeAttributes[k].acceleration & 3]) + "  BIKE " + std::to_string(k + 1);
}

// Ten bikes: name, picture and an attribute panel drawn from the game's bike table.
void bikeScreen(Build& b, int screen, const std::string& title, int first) {
  Screen s(b, screen, title);
  for (int k = 0; k < 10; ++k) {
    const int sprite = b.sprite("bike" + std::to_string(k), makeBike, k);
    if (sprite < 0) return;
    // Ids advance by four per bike: the name is at first + 4k, the panel one above it and the
    // picture two above. With first = 71, the second bike has 75, 76 and 77.
    s.text(0, int16_t(first + 4 * k), 0, 84, kWidth, bikeName(k), kMenu, kMenu, kCentre, shown(k == 0));
    s.sprite(0, int16_t(first + 2 + 4 * k), 192, 116, 256, 128, sprite, shown(k == 0));
    // Only the group carries the shown or hidden alpha. Its children stay at 255 and are placed
    // relative to the panel, so one node stands for the whole set of bars.
    const int panel = s.group(0, int16_t(first + 1 + 4 * k), 150, 262, 340, 120, shown(k == 0));
    const _QmBikeAttributes& a = qmBikeAttributes[k];
    const std::pair<const char*, int> rows[4] = {
        {"ACCELERATION", a.acceleration}, {"TOP SPEED", a.topspeed}, {"TRACTION", a.traction}, {"SUSPENSION", a.suspension}};
    for (int r = 0; r < 4; ++r) {
      const int16_t y = int16_t(r * 28);
      s.text(panel, -1, 0, y, 170, rows[r].first, kSmall, kSmall, kLeft);
      // The dark strip is the full scale and must be added before the coloured one that covers it.
      // It is 150 wide at 50 per level: level 2 fills 100 and level 3 all of it, so a higher level
      // would run past the strip.
      s.rect(panel, -1, 180, int16_t(y + 3), 150, 12, 0x00303848, 0x00303848, 0x00303848, 0x00303848);
      s.rect(panel, -1, 180, int16_t(y + 3), int16_t(50 * rows[r].second), 12, 0x00FF8C14, 0x00FFC040, 0x00FF8C14,
             0x00FFC040);
    }
  }
  s.text(0, -1, 0, 400, kWidth, "LEFT / RIGHT: CHOOSE    ACCEPT: CONFIRM", kSmall, kSmall, kCentre);
}

void audioScreen(Build& b) {
  Screen s(b, 17, "AUDIO");
  const int bar = b.sprite("bar", makeBar, 0);
  const char* const labels[5] = {"MASTER VOLUME", "EFFECTS VOLUME", "ENGINE VOLUME", "MUSIC VOLUME", "OUTPUT"};
  const int labelIds[5] = {647, 672, 698, 724, 750};
  const int barIds[5] = {649, 675, 701, 727, 753};
  const int firstValue[4] = {651, 677, 703, 729};
  // Starting values by row: master volume 10, the other volumes 8. For the output row it is a
  // choice instead, 0 for stereo and 1 for surround.
  const int start[5] = {10, 8, 8, 8, 1};
  std::vector<int> items;
  for (int r = 0; r < 5; ++r) {
    const int16_t y = int16_t(70 + 30 * r);
    if (bar >= 0) s.sprite(0, int16_t(barIds[r]), 50, int16_t(y - 4), 540, 32, bar, r == 0 ? 255 : 127);
    items.push_back(s.button(0, int16_t(labelIds[r]), 60, y, 260, labels[r], kLeft));
    // Each volume has eleven texts, 0 to 10, with ids two apart: the master volume runs from 651
    // to 671, just below the next row's label id 672.
    if (r < 4) {
      for (int v = 0; v <= 10; ++v)
        s.text(0, int16_t(firstValue[r] + 2 * v), 400, int16_t(y + 5), 160, std::to_string(v), kMenu, kMenu, kLeft,
               shown(v == start[r]));
    } else {
      s.text(0, 755, 400, int16_t(y + 5), 160, "STEREO", kMenu, kMenu, kLeft, shown(start[r] == 0));
      s.text(0, 757, 400, int16_t(y + 5), 160, "SURROUND", kMenu, kMenu, kLeft, shown(start[r] == 1));
    }
  }
  // The tune list under one bar: name buttons with their on and off marks.
  // The list ends above the notices' line at y 420.
  if (bar >= 0) s.sprite(0, 758, 50, 224, 540, 186, bar, 127);
  s.text(0, -1, 60, 220, 200, "MUSIC", kSmall, kSmall, kLeft);
  const char* const tunes[12] = {"DUST DEVIL",  "HOLESHOT",   "SCRUB",     "WHOOPS",    "TABLETOP",   "RHYTHM LANE",
                                 "STEP-UP",     "BERM BLAST", "DEAD SAILOR", "NAC NAC", "HEEL CLICKER", "FINAL LAP"};
  for (int t = 0; t < 12; ++t) {
    // Twelve rows at a pitch of 14 run from 236 to 404, inside the bar, which covers 224 to 410.
    const int16_t y = int16_t(236 + 14 * t);
    // The first eleven tunes take name, off and on ids in steps of four (761, 762, 763, then 765
    // and so on). The twelfth does not fit the pattern: its name is 807, its off mark 805 and its
    // on mark 806.
    const int name = t < 11 ? 761 + 4 * t : 807;
    const int off = t < 11 ? 762 + 4 * t : 805;
    const int on = t < 11 ? 763 + 4 * t : 806;
    items.push_back(s.button(0, int16_t(name), 60, y, 300, tunes[t], kLeft, 255, kSmall));
    // Cuts the standard 32-high button to the row pitch; otherwise neighbouring tunes would
    // overlap.
    s.node(items.back()).h = 14;
    // Index plus one is the label, which button() adds right after the button. Its usual offset of
    // 8 is dropped so that it lines up with the marks placed at y.
    s.node(items.back() + 1).y = 0;
    s.text(0, int16_t(off), 420, y, 80, "OFF", kSmall, kSmall, kLeft, 0);
    // The on mark is the visible one, so every tune starts switched on.
    s.text(0, int16_t(on), 420, y, 80, "ON", kSmall, kSmall, kLeft, 255);
  }
  // Settings and tunes form one chain of 17 items, so Down from OUTPUT leads to the first tune.
  s.chain(items, false);
  s.focus(items[0]);
}

void controlScreen(Build& b) {
  Screen s(b, 18, "CONTROLLER");
  // Each panel names the pad button the race gives each action under that configuration: the
  // race's four button tables (virtual control -> pad control), configurations 4-7 playing as 0.
  struct Action {
    const char* name;
    int control;  // the race's virtual control
  };
  const Action actions[8] = {{"THROTTLE", 8},   {"BRAKE", 10},        {"NITRO", 11}, {"PRE-LOAD", 4},
                             {"WHEELIE", 5},    {"WHIP / SLIDE", 6}, {"STUNT", 7},  {"CAMERA", 9}};
  // Read in two steps: the action's control picks an entry of the table, and that entry picks a
  // name in `buttons`. THROTTLE is control 8, which gives 6 in the first table (CROSS) and 3 in
  // the fourth (R1). The first four entries are equal in all tables and belong to no listed
  // action.
  const int tables[4][12] = {{12, 14, 15, 13, 2, 0, 3, 1, 6, 4, 7, 5},
                             {12, 14, 15, 13, 2, 0, 3, 1, 5, 7, 6, 4},
                             {12, 14, 15, 13, 2, 0, 7, 1, 6, 3, 5, 4},
                             {12, 14, 15, 13, 0, 6, 1, 7, 3, 5, 2, 4}};
  const char* const buttons[16] = {"L2",     "R2", "L1", "R1",    "TRIANGLE", "CIRCLE", "CROSS", "SQUARE",
                                   "SELECT", "L3", "R3", "START", "UP",       "RIGHT",  "DOWN",  "LEFT"};
  for (int player = 0; player < 2; ++player) {
    const int16_t x = int16_t(player == 0 ? 30 : 330);
    s.text(0, -1, x, 80, 280, player == 0 ? "PLAYER 1" : "PLAYER 2", kHigh, kHigh, kLeft);
    for (int k = 0; k < 8; ++k) {
      // A configuration takes ten ids: the heading, then its eight lines. Player 1 ends at 892 + 8
      // = 900, below player 2's first id 906, so the two columns do not share an id.
      const int marker = (player == 0 ? 822 : 906) + 10 * k;
      const int table = k < 4 ? k : 0;
      s.text(0, int16_t(marker), x, 112, 280, "CONFIGURATION " + std::to_string(k + 1), kMenu, kMenu, kLeft,
             shown(k == 0));
      for (int j = 0; j < 8; ++j)
        s.text(0, int16_t(marker + 1 + j), x, int16_t(150 + 24 * j), 280,
               std::string(actions[j].name) + ":  " + buttons[tables[table][actions[j].control]], kSmall, kSmall,
               kLeft, shown(k == 0));
    }
  }
  s.text(0, -1, 0, 352, kWidth, "STEER WITH THE LEFT STICK    START: PAUSE", kSmall, kSmall, kCentre);
  s.text(0, -1, 0, 400, kWidth, "UP / DOWN: CHOOSE    ACCEPT: CONFIRM", kSmall, kSmall, kCentre);
}

// The Screen constructor alone adds a complete screen with backdrop and title, so a screen that
// needs nothing more is just a declaration.
void simpleScreens(Build& b) {
  {
    Screen s(b, 1, "CREDITS");
    // The colour is made opaque like any other in rect(); the node alpha of 96 is what lets the
    // backdrop show through.
    s.rect(0, -1, 100, 170, 440, 190, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 96);
  }
  {
    Screen s(b, 20, "LOADING");
    s.text(0, -1, 0, 200, kWidth, "PLEASE WAIT", kMenu, kMenu, kCentre);
  }
  {
    // The screen procedure draws the card's lines.
    Screen s(b, 34, "MEMORY CARD");
  }
}

// --- Career screens: their lists and the nodes their handlers name ---------------

// A career file list: four slot items (their names are drawn beside them by the screen) and a fifth item.
void careerFiles(Build& b, int screen, int firstId, int firstSlot, const std::string& last, int lastLinks) {
  Screen s(b, screen, "CAREER FILES");
  std::vector<int> items;
  for (int i = 0; i < 5; ++i)
    items.push_back(s.button(0, int16_t(firstId + i), 20, int16_t(124 + 52 * i), 134,
                             i < 4 ? "SLOT " + std::to_string(firstSlot + i) : last, kLeft));
  // Only the fifth item gets a link screen; careerScreens passes 10 for screen 9 and 0 for screen
  // 10.
  s.node(items[4]).linkScreen = lastLinks;
  s.chain(items, false);
  s.focus(items[0]);
}

void careerScreens(Build& b) {
  {
    Screen s(b, 2, "STANDINGS");
    // Freestyle comes second here, whereas the series and trophy grids put it last. Match the
    // headings by id, not by a position taken from those screens.
    const std::pair<int, const char*> headers[4] = {
        {42, "BAJA SERIES"}, {43, "FREESTYLE SERIES"}, {44, "INDOOR SERIES"}, {45, "OUTDOOR SERIES"}};
    for (int i = 0; i < 4; ++i)
      s.text(0, int16_t(headers[i].first), 0, 76, kWidth, headers[i].second, kHigh, kHigh, kCentre, shown(i == 0));
    // The screen prints the race number at (438, 147), the series' count seven spaces on, and the
    // rows from y 200 (names at x 200, points at x 400).
    s.text(0, -1, 370, 150, 60, "RACE", kSmall, kSmall, kLeft);
    s.text(0, -1, 462, 150, 30, "OF", kSmall, kSmall, kLeft);
    s.text(0, -1, 200, 178, 150, "RIDER", kSmall, kSmall, kLeft);
    s.text(0, -1, 400, 178, 100, "POINTS", kSmall, kSmall, kLeft);
  }
  bikeScreen(b, 3, "CAREER BIKE", 71);
  {
    Screen s(b, 4, "RIDER SKILLS");
    const char* const skills[4] = {"JUMPING", "CORNERING", "STABILITY", "STUNTS"};
    // Marks are two ids apart, five per skill, and fit between the item ids: 119 to 127 lie below
    // the next item, 129.
    const int firstMark[4] = {119, 133, 147, 161};
    for (int k = 0; k < 10; ++k) {
      const int sprite = b.sprite("rider" + std::to_string(k), makeRider, k);
      if (sprite < 0) return;
      s.sprite(0, int16_t(201 + 2 * k), 40, 90, 160, 160, sprite, shown(k == 0));
    }
    // The skills are the items (113, 129, 143, 157), Up and Down wrapping over them; 113 is focused
    // while points are left.
    const int rows[4] = {113, 129, 143, 157};
    s.text(0, -1, 240, 96, 360, "UP / DOWN: SKILL   LEFT / RIGHT: POINTS", kSmall, kSmall, kLeft);
    std::vector<int> items;
    for (int k = 0; k < 4; ++k) {
      const int16_t y = int16_t(140 + 36 * k);
      // The button starts 5 above the row so that its label, inset by 5, meets the level text at
      // y.
      items.push_back(s.button(0, int16_t(rows[k]), 240, int16_t(y - 5), 220, skills[k], kLeft));
      for (int level = 1; level <= 5; ++level)
        s.text(0, int16_t(firstMark[k] + 2 * (level - 1)), 470, y, 100, "LEVEL " + std::to_string(level), kMenu, kMenu,
               kLeft, shown(level == 1));
    }
    s.chain(items, true);
    s.focus(items[0]);
    // Thirteen alternatives for 0 to 12 points use ids 175 to 199, just below the first rider
    // picture at 201. The text for 0 is the visible one.
    for (int p = 0; p <= 12; ++p)
      s.text(0, int16_t(175 + 2 * p), 252, 300, 340, "POINTS LEFT: " + std::to_string(p), kMenu, kMenu, kLeft,
             shown(p == 0));
  }
  {
    Screen s(b, 5, "CAREER");
    // The ids are in display order, not number order (250 stands between 240 and 242), and the
    // links follow this order. No bars are given, so every item starts bright; nine rows at a
    // pitch of 38 end at 412.
    s.menu({238, 240, 250, 242, 244, 246, 248, 252, 253}, {},
           {"RIDER", "BIKE", "STANDINGS", "SERIES INFO", "SERIES", "MAIN MENU", "START RACE", "TEST: WIN",
            "TEST: LAST PLACE"},
           76, 38, false, true);
  }
  {
    Screen s(b, 6, "SERIES");
    // Both lists are indexed by row * 3 + column. `won` is not in number order: its last row
    // begins 294, 293.
    const int locked[12] = {263, 264, 265, 272, 273, 274, 281, 282, 283, 290, 291, 292};
    const int won[12] = {266, 267, 268, 275, 276, 277, 284, 285, 286, 294, 293, 295};
    // A grid of cells 102 x 37, the cursor box (moved by the screen in those steps) under the
    // series names; a row per track type, a column per rank.
    constexpr int16_t x0 = 200, y0 = 110;
    // Added before the texts so that it lies under them. It starts on the first cell and is
    // slightly smaller than one, 98 x 35.
    s.rect(0, 298, x0, y0, 98, 35, 0x00C85010, 0x00C85010, 0x00A03C08, 0x00A03C08);
    const char* const kinds[4] = {"BAJA", "INDOOR", "OUTDOOR", "FREESTYLE"};
    for (int i = 0; i < 12; ++i) {
      // The remainder is the column and the quotient the row. Entry 4 is column 1, row 1, so its
      // text goes to x 200 + 102 + 6 = 308 and y 110 + 37 + 2 = 149.
      const int16_t x = int16_t(x0 + 102 * (i % 3) + 6), y = int16_t(y0 + 37 * (i / 3) + 2);
      if (i % 3 == 0) s.text(0, -1, 60, int16_t(y + 8), 130, kinds[i / 3], kSmall, kSmall, kLeft);
      s.text(0, -1, x, y, 90, "SERIES " + std::to_string(i % 3 + 1), kSmall, kSmall, kLeft);
      // LOCKED and WON share one spot and both start hidden, so a cell shows just its series name
      // until one of them is raised.
      s.text(0, int16_t(locked[i]), x, int16_t(y + 16), 90, "LOCKED", kSmall, kSmall, kLeft, 0);
      s.text(0, int16_t(won[i]), x, int16_t(y + 16), 90, "WON", kSmallHigh, kSmallHigh, kLeft, 0);
    }
    // A text and not a button, so no link leads to it, yet its highlighted font differs from its
    // normal one.
    s.text(0, 297, 0, 380, kWidth, "BACK", kMenu, kHigh, kCentre);
  }
  riderScreen(b, 7, "CAREER RIDER", 336, 334, 3);
  {
    // A keyboard: letters, digits, "Backspace" and "Done"; each key's label is its first child's string.
    Screen s(b, 8, "NEW CAREER");
    s.text(0, -1, 0, 300, kWidth, "NAME:", kSmall, kSmall, kCentre);
    std::vector<std::string> keys;
    for (char c = 'A'; c <= 'Z'; ++c) keys.push_back(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) keys.push_back(std::string(1, c));
    keys.push_back("Backspace");
    keys.push_back("Done");
    constexpr int kColumns = 10;
    std::vector<int> nodes;
    for (size_t i = 0; i < keys.size(); ++i) {
      // Ten keys to a row: A to Z are entries 0 to 25, the digits 26 to 35, and the two wide keys
      // fall in row 3, columns 6 and 7. Ids follow the same order from 371, so Done is 408.
      const int col = int(i) % kColumns, row = int(i) / kColumns;
      const bool wide = keys[i].size() > 1;
      // Letter keys are 50 apart. The wide keys are 120 across and 130 apart, starting at 370 and
      // 500, because column 5 ends at 364. A change in the number of keys moves them to other
      // columns and breaks this sum.
      nodes.push_back(s.button(0, int16_t(371 + int(i)), int16_t(wide ? 370 + 130 * (col - 6) : 70 + 50 * col),
                               int16_t(90 + 44 * row), int16_t(wide ? 120 : 44), keys[i], kCentre, 255,
                               wide ? kSmall : kMenu));
    }
    // Keys link to their row and column neighbours, without wrapping.
    for (size_t i = 0; i < nodes.size(); ++i) {
      const int col = int(i) % kColumns;
      // Without this test K, the first key of row 1, would be joined to J at the end of row 0.
      if (col > 0) {
        s.node(nodes[i]).left = nodes[i - 1];
        s.node(nodes[i - 1]).right = nodes[i];
      }
      // The last row is short, so the bound also stops the keys with nothing below them: entry 28
      // would need entry 38, one past the end, and gets no down link.
      if (i + kColumns < nodes.size()) {
        s.node(nodes[i]).down = nodes[i + kColumns];
        s.node(nodes[i + kColumns]).up = nodes[i];
      }
    }
    s.focus(nodes[0]);
  }
  careerFiles(b, 10, 400, 1, "SLOTS 5-8", 0);
  careerFiles(b, 9, 410, 5, "SLOTS 1-4", 10);
  {
    Screen s(b, 11, "TROPHY CASE");
    // Three ranks per track type, read across. Along a row the ids step by five, as in 518, 523,
    // 528.
    const int trophies[12] = {518, 523, 528, 516, 521, 526, 517, 522, 527, 519, 524, 529};
    const int cup = b.sprite("trophy", makeTrophy, 0);
    if (cup < 0) return;
    const char* const kinds[4] = {"BAJA", "INDOOR", "OUTDOOR", "FREESTYLE"};
    for (int i = 0; i < 12; ++i) {
      const int16_t x = int16_t(110 + 150 * (i % 3)), y = int16_t(80 + 70 * (i / 3));
      if (i % 3 == 0) s.text(0, -1, 10, int16_t(y + 16), 100, kinds[i / 3], kSmall, kSmall, kLeft);
      // The plate is 76 x 72 and the cup 64 x 64 with the same centre. The plate is visible from
      // the start while its cup starts at alpha 0, so an empty place can be seen.
      s.rect(0, -1, int16_t(x + 34), int16_t(y - 4), 76, 72, 0x00243048, 0x00243048, 0x00101828, 0x00101828);
      s.sprite(0, int16_t(trophies[i]), int16_t(x + 40), y, 64, 64, cup, 0);
    }
    s.text(0, 537, 0, 360, kWidth, "EVERY SERIES WON!", kHigh, kHigh, kCentre, 0);
    s.text(0, 538, 0, 360, kWidth, "", kMenu, kMenu, kCentre, 0);
    // The one button on this screen needs no chain, just the saved focus.
    s.focus(s.button(0, 459, 200, 396, 240, "BACK"));
  }
}

bool makeFonts(Build& b, std::string* error) {
  // The highlighted faces differ from their partners in colour alone. Keep the entries in the
  // order of the Font values, which index them.
  const FontFace faces[5] = {{kResourceFontNames[0], "DejaVuSans-Bold.ttf", 18, {255, 255, 255, 255}},
                             {kResourceFontNames[1], "DejaVuSans-Bold.ttf", 18, {255, 220, 0, 255}},
                             {kResourceFontNames[2], "DejaVuSans-Bold.ttf", 25, {255, 255, 255, 255}},
                             {kResourceFontNames[3], "DejaVuSans-Bold.ttf", 14, {230, 230, 230, 255}},
                             {kResourceFontNames[4], "DejaVuSans-Bold.ttf", 14, {255, 220, 0, 255}}};
  for (const FontFace& face : faces) {
    UiEngineFont font;
    font.name = face.name;
    // The message goes straight to the caller's `error` here, unlike the picture failures, which
    // collect in Build::error.
    if (!fontWriteImage(face, font.image, error)) return false;
    font.kern = 1;
    font.maxOffsetY = 0;
    font.maxCharHeight = int(face.pixelSize);
    b.res.addEngineFont(font);
  }
  return true;
}

}  // namespace

bool frontendExpFile(std::vector<uint8_t>& out, std::string* error) {
  // Cleared first and filled last, so on any failure the caller is left with an empty vector.
  out.clear();
  Build b;
  if (!makeFonts(b, error)) return false;
  startScreen(b);
  simpleMenus(b);
  trackScreens(b);
  riderScreen(b, 24, "PLAYER 1  -  RIDER", 1147, 1148, 3);
  riderScreen(b, 22, "PLAYER 2  -  RIDER", 1059, 1060, 3);
  bikeScreen(b, 23, "PLAYER 1  -  BIKE", 1105);
  bikeScreen(b, 21, "PLAYER 2  -  BIKE", 1007);
  audioScreen(b);
  controlScreen(b);
  simpleScreens(b);
  careerScreens(b);
  // The first point at which a failed picture is noticed; screens cut short by one have been laid
  // out only in part, so nothing may be written before this test.
  if (!b.error.empty()) return fail(error, b.error);
  // Has to follow every screen, since each one may add strings and the nodes hold positions in
  // this table.
  b.res.addLanguage(b.strings());
  std::vector<uint8_t> bytes;
  if (!b.res.write(bytes, error)) return false;
  std::vector<std::string> faults;
  // Only the first breach is passed on, so after correcting one, another may appear on the next
  // build.
  if (!checkFrontendExp(bytes, faults)) return fail(error, faults.front());
  out = std::move(bytes);
  return true;
}

}  // namespace fedata
