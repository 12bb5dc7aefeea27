/*
 * Feeds the resource file checker good images, images with damaged fields and images cut short,
 * and expects the bad ones to be refused. A table of cases patches a fresh copy of a built image
 * through a small editor that knows the field offsets. Each damaged copy goes to the checker
 * directly and then through open, which must print the same reason and keep no memory. The last
 * test leaves a good and a bad file on disk.
 */
#include "ui/resource_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "rigs/heap_guard.h"
#include "tests/ui/ui_fixture.h"

namespace {

using ResourceCheckTest = UiTest;

// Reads and writes fields of a file image by the layout the reader uses.
class FileEdit {
 public:
  // Keeps a reference, so edits land in the caller's vector, which must outlive the editor.
  explicit FileEdit(std::vector<uint8_t>& f) : f_(f) {}
  template <typename T>
  T get(uint32_t at) const {
    // Copied through memcpy because a field's offset need not suit the alignment of T.
    T v;
    std::memcpy(&v, f_.data() + at, sizeof v);
    return v;
  }
  template <typename T>
  void set(uint32_t at, T v) {
    std::memcpy(f_.data() + at, &v, sizeof v);
  }
  // Word 0 follows the 4-byte version, so word w sits at 4 + 4w: word 3 is at offset 16.
  uint32_t word(int w) const { return get<uint32_t>(4 + 4 * uint32_t(w)); }
  uint32_t wordAt(int w) const { return 4 + 4 * uint32_t(w); }
  // Rows have a fixed stride: sprite row 3 starts 84 bytes into its table.
  uint32_t spriteRow(int i) const { return word(kSmSpriteTable) + 28u * uint32_t(i); }
  uint32_t fontRow(int i) const { return word(kSmFontTable) + 160u * uint32_t(i); }
  uint32_t screenRow(int i) const { return word(kSmScreenTable) + 12u * uint32_t(i); }
  // File offset of a stored node reference (the first screen's block starts the screen data).
  uint32_t node(uint32_t ref) const { return word(kSmScreenData) + ref; }
  // A screen row begins with its root node's offset within the screen data, so it resolves like a
  // node reference.
  uint32_t root(int screen) const { return node(uint32_t(get<int32_t>(screenRow(screen)))); }
  // A node starts with three references: parent at 0, next sibling at 4, first child at 8.
  uint32_t firstChild(uint32_t at) const { return node(get<uint32_t>(at + 8)); }
  uint32_t next(uint32_t at) const { return node(get<uint32_t>(at + 4)); }
  // Inverse of node(): turns a file offset back into the value a reference field stores.
  uint32_t ref(uint32_t at) const { return at - word(kSmScreenData); }
  uint32_t size() const { return uint32_t(f_.size()); }

 private:
  std::vector<uint8_t>& f_;
};

struct DamageCase {
  const char* name;
  bool engineFonts;  // damage the engine-font fixture, else the glyph-font one
  std::function<void(FileEdit&)> damage;
  // Text that the first reported issue must contain, not the whole message.
  const char* reason;
};

// An instance's looks start 44 bytes into its node. Each packs a screen id in the high 16 bits and
// the offset from that screen's root in the low 16, so 99u << 16 | 72u names screen 99.
const DamageCase kDamage[] = {
    {"version", false, [](FileEdit& e) { e.set<uint32_t>(0, 0x20010313); }, "unknown version 0x20010313"},
    {"header offset past the end", false, [](FileEdit& e) { e.set<uint32_t>(e.wordAt(kSmScreenData), e.size() + 16); },
     "past the end of the file"},
    {"table size not whole rows", false,
     [](FileEdit& e) { e.set<uint32_t>(e.wordAt(kSmSpriteTableSize), e.word(kSmSpriteTableSize) + 1); },
     "not whole 28-byte rows"},
    {"block past its section", false, [](FileEdit& e) { e.set<int32_t>(e.screenRow(3) + 4, 60000); },
     "inside the screen data section"},
    {"reference outside its block", false, [](FileEdit& e) { e.set<uint32_t>(e.root(1) + 8, 0xFFF0); },
     "outside its block"},
    {"reference misaligned", false,
     [](FileEdit& e) { e.set<uint32_t>(e.root(1) + 8, e.get<uint32_t>(e.root(1) + 8) + 2); }, "misaligned"},
    {"reference between nodes", false,
     [](FileEdit& e) {
       // The group is the root's first child, with buttons 100 and 101 after it. The last one's
       // next link is set 8 bytes into the group: inside the block, but not at a node's start.
       const uint32_t group = e.firstChild(e.root(1));
       const uint32_t lastButton = e.next(e.next(group));
       e.set<uint32_t>(lastButton + 4, e.ref(group) + 8);
     },
     "between nodes"},
    {"focus link between nodes", false,
     [](FileEdit& e) {
       const uint32_t button = e.next(e.firstChild(e.root(1)));  // the group's next sibling: button 100
       e.set<uint32_t>(button + 44 + 4, e.ref(button) + 4);
     },
     "between nodes"},
    {"sibling cycle", false,
     [](FileEdit& e) {
       // The group's third child is linked back to its first, so a plain walk along the siblings
       // would not end.
       const uint32_t group = e.firstChild(e.root(1));
       const uint32_t first = e.firstChild(group);
       const uint32_t last = e.next(e.next(first));
       e.set<uint32_t>(last + 4, e.ref(first));
     },
     "reached twice"},
    {"parent not matching", false,
     [](FileEdit& e) { e.set<uint32_t>(e.firstChild(e.firstChild(e.root(1))), e.ref(e.root(1))); }, "names parent"},
    {"instance screen out of range", false,
     [](FileEdit& e) { e.set<uint32_t>(e.firstChild(e.root(2)) + 44, 99u << 16 | 72u); }, "names screen 99"},
    {"instance offset outside its block", false,
     [](FileEdit& e) { e.set<uint32_t>(e.firstChild(e.root(2)) + 44, 3u << 16 | 0xFFF0u); }, "not a node of screen 3"},
    {"instance cycle", false,
     [](FileEdit& e) {
       // The instance's second look names the instance itself, the shortest cycle there can be.
       const uint32_t inst = e.firstChild(e.root(2));
       e.set<uint32_t>(inst + 44 + 4, 2u << 16 | (inst - e.root(2)));
     },
     "instance cycle"},
    {"24-bit sprite", false, [](FileEdit& e) { e.set<int16_t>(e.spriteRow(0) + 8, 24); }, "24 bits per pixel"},
    {"pixels past the section", false, [](FileEdit& e) { e.set<int32_t>(e.spriteRow(3) + 20, 0x10000); },
     "inside the sprite data section"},
    {"100-entry palette", false, [](FileEdit& e) { e.set<int16_t>(e.spriteRow(2) + 14, 100); }, "100 palette entries"},
    {"unterminated font name", true,
     [](FileEdit& e) {
       // The name takes the row's last 128 bytes, 32 to 159, so filling them leaves no terminator.
       for (uint32_t i = 0; i < 128; ++i) e.set<char>(e.fontRow(0) + 32 + i, 'x');
     },
     "not zero-terminated"},
    {"font block under 1,664 bytes", true, [](FileEdit& e) { e.set<int32_t>(e.fontRow(1) + 28, 1000); },
     "under the 1,664-byte font header"},
};

TEST_F(ResourceCheckTest, GoodFilesPass) {
  for (const auto& file : {uifix::write(uifix::standardBuilder()), uifix::write(uifix::engineFontBuilder())}) {
    SmCheckReport report{};
    EXPECT_TRUE(SM_CheckResource(file.data(), uint32_t(file.size()), &report));
    EXPECT_EQ(report.count, 0);
  }
}

TEST_F(ResourceCheckTest, DamagedCopiesAreRefusedWithTheirReason) {
  const std::vector<uint8_t> glyphFile = uifix::write(uifix::standardBuilder());
  const std::vector<uint8_t> fontFile = uifix::write(uifix::engineFontBuilder());
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = c.engineFonts ? fontFile : glyphFile;
    FileEdit edit(file);
    c.damage(edit);

    SmCheckReport report{};
    EXPECT_FALSE(SM_CheckResource(file.data(), uint32_t(file.size()), &report));
    ASSERT_GE(report.count, 1);
    EXPECT_NE(std::string(report.issues[0].reason).find(c.reason), std::string::npos) << report.issues[0].reason;

    // Drops earlier output so the counts below cover this open alone.
    lines().clear();
    {
      HeapGuard guard;  // the refused image is freed, nothing else kept
      EXPECT_FALSE(open(file, true));
    }
    EXPECT_FALSE(SM_ResourceOpen());
    EXPECT_EQ(printedWith("SM_InitResourcePtr: "), 1);
    EXPECT_EQ(printedWith(c.reason), 1);
  }
}

TEST_F(ResourceCheckTest, TruncatedFilesAreRefused) {
  const std::vector<uint8_t> good = uifix::write(uifix::standardBuilder());
  for (size_t size : {size_t{0}, size_t{40}, size_t{88}, good.size() / 2, good.size() - 16}) {
    std::vector<uint8_t> file(good.begin(), good.begin() + long(size));
    file.resize(size + 16);  // room to read in place; the checker is told the short size
    EXPECT_FALSE(SM_CheckResource(file.data(), uint32_t(size), nullptr)) << size;
  }
}

// Files for the qmbuild --check-exp program tests.
TEST(ExpFixture, WritesAGoodAndADamagedFile) {
  const std::vector<uint8_t> good = uifix::write(uifix::standardBuilder());
  std::vector<uint8_t> bad = good;
  FileEdit(bad).set<uint32_t>(0, 0x20010313);
  for (const auto& [name, bytes] : {std::pair{"good.exp", good}, std::pair{"bad.exp", bad}}) {
    std::ofstream out(std::string(QM_EXP_DIR) + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  std::vector<std::string> lines;
  EXPECT_TRUE(uiCheckResourceFile(std::string(QM_EXP_DIR) + "/good.exp", &lines));
  EXPECT_TRUE(lines.empty());
  // The good file added no line, so the bad one's is at index 0; its offset 0 is where the version
  // lies.
  EXPECT_FALSE(uiCheckResourceFile(std::string(QM_EXP_DIR) + "/bad.exp", &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(QM_EXP_DIR) + "/bad.exp: offset 0: unknown version 0x20010313");
}

}  // namespace
