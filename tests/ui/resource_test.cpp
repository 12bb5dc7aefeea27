/*
 * Loads small built resource files and checks what the reader makes of them: node references,
 * strings, fonts, and the use counts that decide when a screen is restored or dropped. Preloaded
 * screens stay resident and get their original node values back on the last release, while the
 * others come and go with their loads. The closing tests turn to the writer, its repeatable output
 * and its refusals.
 */
#include "ui/resource.h"

#include <gtest/gtest.h>

#include "rigs/heap_guard.h"
#include "tests/ui/ui_fixture.h"
#include "ui/display_list.h"

namespace {

using ResourceTest = UiTest;

// Counts from 0 and gives null when n has k or fewer children.
_smdlhdr* child(_smdlhdr* n, int k) {
  _smdlhdr* c = smChildren(n);
  while (c != nullptr && k-- > 0) c = smNext(c);
  return c;
}

// Every node's parent is the node whose child list holds it.
void expectParentsMatch(_smdlhdr* n) {
  for (_smdlhdr* c = smChildren(n); c != nullptr; c = smNext(c)) {
    EXPECT_EQ(smParent(c), n) << "node " << c->ID;
    expectParentsMatch(c);
  }
}

TEST_F(ResourceTest, EveryReferenceReachesItsNode) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  EXPECT_EQ(SM_GetScreenCount(), 4);
  for (int id = 0; id < 4; ++id) {
    _smdlhdr* s = SM_GetScreen(id);
    ASSERT_NE(s, nullptr) << "preloaded screens are resident";
    EXPECT_EQ(s->ID, id);
    EXPECT_EQ(s->Type, kSmScreen);
    EXPECT_EQ(s->pParent, 0u);
    EXPECT_TRUE(s->Flags & kSmBoundScaled) << "every screen node gets 0x800";
    expectParentsMatch(s);
  }
  _smdlhdr* s1 = SM_GetScreen(1);
  _smdlhdr* b100 = SM_DLFindObjectByID(s1, 100);
  _smdlhdr* b101 = SM_DLFindObjectByID(s1, 101);
  ASSERT_NE(b100, nullptr);
  ASSERT_NE(b101, nullptr);
  // The links hold stored references, which smNode turns into pointers; 0 means no link, as for
  // the up link of 100 below.
  EXPECT_EQ(smNode(smLinks(b100)->down), b101);
  EXPECT_EQ(smNode(smLinks(b101)->up), b100);
  EXPECT_EQ(smLinks(b100)->up, 0u);
  EXPECT_EQ(smNode(smLinks(s1)->savedFocus), b100);
  EXPECT_EQ(child(child(s1, 0), 2)->ID, 13);

  // An instance across screens reaches the nodes of the screen it names.
  _smdlhdr* inst = SM_DLFindObjectByID(SM_GetScreen(2), 20);
  ASSERT_NE(inst, nullptr);
  // The instance is on screen 2 and its looks are on screen 3; look 2 names no node and comes back
  // null.
  EXPECT_EQ(smInstanceLook(inst, 0), SM_DLFindObjectByID(SM_GetScreen(3), 30));
  EXPECT_EQ(smInstanceLook(inst, 1), SM_DLFindObjectByID(SM_GetScreen(3), 31));
  EXPECT_EQ(smInstanceLook(inst, 2), nullptr);

  // An out-of-range sprite index becomes sprite 0.
  EXPECT_EQ(smBody<_sm_sprite_body>(SM_DLFindObjectByID(s1, 11))->sprite, 0);
}

TEST_F(ResourceTest, InstanceLoadsItsScreenWithoutPreloading) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), false));
  EXPECT_EQ(SM_GetScreen(2), nullptr);
  EXPECT_EQ(SM_GetScreen(3), nullptr);
  SM_LoadScreen(2);
  ASSERT_NE(SM_GetScreen(3), nullptr) << "the instance made its screen resident";
  // Being resident and being in use are separate: the instance's load leaves the count at 0, so
  // releasing screen 2 does not touch screen 3.
  EXPECT_EQ(SM_GetScreenUseCount(3), 0);
  EXPECT_EQ(smInstanceLook(SM_DLFindObjectByID(SM_GetScreen(2), 20), 0)->ID, 30);
  SM_ReleaseScreen(2);
  EXPECT_EQ(SM_GetScreen(2), nullptr);
  EXPECT_NE(SM_GetScreen(3), nullptr) << "a screen loaded for an instance stays";
  // Even a load and release of its own, count 0 to 1 to 0, leaves the screen resident.
  SM_LoadScreen(3);
  SM_ReleaseScreen(3);
  EXPECT_NE(SM_GetScreen(3), nullptr);
}

TEST_F(ResourceTest, StringsById) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  EXPECT_STREQ(SM_GetStringByID(0), "Hello");
  EXPECT_STREQ(SM_GetStringByID(1), "World");
  EXPECT_STREQ(SM_GetStringByID(2), "AB");
  EXPECT_EQ(SM_GetStringByID(3), nullptr);
  EXPECT_EQ(SM_GetStringByID(-1), nullptr);
}

TEST_F(ResourceTest, NoLanguagesGivesNullForEveryId) {
  UiResourceBuilder b(kSmVersionGlyphFonts);
  b.addScreen(1, uifix::node(kSmScreen, -1, 1, 0, 0, 640, 448));
  ASSERT_TRUE(open(uifix::write(b), true));
  for (int id : {-1, 0, 1, 5}) EXPECT_EQ(SM_GetStringByID(id), nullptr) << id;
}

TEST_F(ResourceTest, ReleaseRestoresTheNodesOfAPreloadedScreen) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  _smdlhdr* group = SM_DLFindObjectByID(SM_GetScreen(1), 10);
  ASSERT_NE(group, nullptr);

  // The release acts because of this load: at count 0 it would do nothing and the edits below
  // would stay.
  SM_LoadScreen(1);
  group->x = 123;
  group->Alpha = 7;
  SM_ReleaseScreen(1);
  // The saved values are written back into the same nodes, so the pointer taken before the load
  // stays usable.
  EXPECT_EQ(group->x, 10);
  EXPECT_EQ(group->Alpha, 255);
  EXPECT_EQ(SM_GetScreen(1), smParent(group)) << "restored in place";

  // The count reaches 2. The first release leaves 1 and the edited x of 77; the second reaches 0
  // and puts 10 back.
  SM_LoadScreen(1);
  SM_LoadScreen(1);
  group->x = 77;
  SM_ReleaseScreen(1);
  EXPECT_EQ(group->x, 77) << "still in use once";
  SM_ReleaseScreen(1);
  EXPECT_EQ(group->x, 10);
  SM_ReleaseScreen(1);  // at count 0: nothing
  EXPECT_EQ(SM_GetScreenUseCount(1), 0);
  EXPECT_NE(SM_GetScreen(1), nullptr);
}

TEST_F(ResourceTest, BadIdsAreIgnored) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  EXPECT_EQ(SM_GetScreen(4), nullptr);
  EXPECT_EQ(SM_GetScreen(-1), nullptr);
  SM_LoadScreen(99);
  SM_ReleaseScreen(-3);
  // The file has four sprites and one font, so sprite 4 and font 1 are each one past the end.
  EXPECT_EQ(SM_GetSpriteImage(4, 1), nullptr);
  EXPECT_EQ(SM_GetSpriteImage(-1, 1), nullptr);
  EXPECT_EQ(SM_GetFont(1), nullptr);
  // A glyph index is the character code minus 32: 'A' is 33, '!' is 1, and 96 would be code 128.
  // The font has pages 0 and 1.
  EXPECT_EQ(SM_GetCharImage('A' - 32, 0, 2), nullptr) << "page out of range";
  EXPECT_EQ(SM_GetCharImage(96, 0, 0), nullptr);
  EXPECT_EQ(SM_GetCharImage(1, 0, 0), nullptr) << "'!' has no glyph";
  EXPECT_NE(SM_GetCharImage('A' - 32, 0, 1), nullptr);
}

// The front end's visits: the module comes down before the front end kills its resource.
TEST_F(ResourceTest, ModuleShutdownReleasesAnOpenResource) {
  const std::vector<uint8_t> file = uifix::write(uifix::standardBuilder());
  const std::vector<uint8_t> fonts = uifix::write(uifix::engineFontBuilder());
  HeapGuard guard;
  for (int visit = 0; visit < 20; ++visit) {
    SM_InitResourceModule();
    ASSERT_TRUE(open(visit % 2 ? fonts : file, true));
    SM_GetCharImage('A' - 32, 0, 0);
    // The resource is still open here, so the module's shutdown has to free the image and what was
    // built from it; a leftover would trip the guard.
    SM_KillResourceModule();
    SM_KillResource();  // finds the resource closed: nothing
    EXPECT_FALSE(SM_ResourceOpen());
  }
}

TEST_F(ResourceTest, EngineFontsAreCreatedByNameWhenPreloaded) {
  ASSERT_TRUE(open(uifix::write(uifix::engineFontBuilder()), true));
  ASSERT_EQ(SM_GetFontCount(), 2);
  ASSERT_NE(SM_GetFont(0)->engineFont, nullptr);
  EXPECT_STREQ(SM_GetFont(0)->engineFont->filename, "uifix_font_a");
  EXPECT_EQ(SM_GetFontKern(0), 2);
  EXPECT_EQ(SM_GetCharImage(0, 0, 0), nullptr) << "engine fonts have no glyph images";
  SM_KillResource();
  ASSERT_TRUE(open(uifix::write(uifix::engineFontBuilder()), false));
  EXPECT_EQ(SM_GetFont(0)->engineFont, nullptr) << "without preloading there is no engine font";
}

TEST_F(ResourceTest, WriterGivesTheSameBytesEveryRun) {
  // Compares two separate builds, so a byte that depended on an address or on leftover memory
  // could show up as a difference.
  EXPECT_EQ(uifix::write(uifix::standardBuilder()), uifix::write(uifix::standardBuilder()));
  std::string error;
  EXPECT_TRUE(uiLoadResourceBack(uifix::write(uifix::standardBuilder()), &error)) << error;
  EXPECT_TRUE(uiLoadResourceBack(uifix::write(uifix::engineFontBuilder()), &error)) << error;
}

TEST_F(ResourceTest, WriterRefusesWhatTheFileCannotHold) {
  struct Case {
    const char* what;
    void (*spoil)(UiResourceBuilder&);
  };
  const Case cases[] = {
      {"children under screen 0",
       [](UiResourceBuilder& b) {
         b.addScreen(0, uifix::node(kSmScreen, -1, 0, 0, 0, 1, 1));
         b.addNode(0, uifix::node(kSmGroup, 0, 1, 0, 0, 1, 1));
       }},
      {"a list box", [](UiResourceBuilder& b) { b.addNode(1, uifix::node(kSmListBox, 0, 200, 0, 0, 1, 1)); }},
      {"a control ID that is a screen id",
       [](UiResourceBuilder& b) { b.addNode(1, uifix::node(kSmButton, 0, 2, 0, 0, 1, 1)); }},
      {"a 24-bit sprite", [](UiResourceBuilder& b) { b.addSprite(uifix::sprite(24, 4, 0)); }},
  };
  for (const Case& c : cases) {
    // A fresh builder per case, so that the one spoiled thing is the reason for the refusal.
    UiResourceBuilder b = uifix::standardBuilder();
    c.spoil(b);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(b.write(out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
