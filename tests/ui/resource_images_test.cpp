/*
 * Checks when built sprite and glyph images are dropped. A fake clock sets the flip count, and
 * each SM_ManageResource call frees at most one expired image, its age counted from the last use.
 * The second argument of SM_GetSpriteImage, together with preloading, decides whether a sprite
 * ages at all. The last test checks that closing the resource frees whatever is left.
 */
#include <gtest/gtest.h>

#include "rigs/heap_guard.h"
#include "tests/ui/ui_fixture.h"

namespace {

class AgeingTest : public UiTest {
 protected:
  static void at(uint32_t flip) { ENG_SetFakeClock(true, 0.0f, flip); }
  static void manageAt(uint32_t flip) {
    at(flip);
    SM_ManageResource();
  }
};

TEST_F(AgeingTest, ASpriteIsKeptThirtyFlipsAfterItsLastUse) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), false));
  at(10);
  ASSERT_NE(SM_GetSpriteImage(1, 1), nullptr);
  EXPECT_TRUE(SM_SpriteBuilt(1));
  // 40 - 10 is 30 flips, still kept; at 41 the age is 31 and the image goes.
  manageAt(40);
  EXPECT_TRUE(SM_SpriteBuilt(1));
  manageAt(41);
  EXPECT_FALSE(SM_SpriteBuilt(1));
}

TEST_F(AgeingTest, OneImageGoesPerCall) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), false));
  at(0);
  SM_GetSpriteImage(0, 1);
  SM_GetSpriteImage(2, 1);
  manageAt(100);
  EXPECT_FALSE(SM_SpriteBuilt(0));
  EXPECT_TRUE(SM_SpriteBuilt(2));
  manageAt(101);
  EXPECT_FALSE(SM_SpriteBuilt(2));
}

TEST_F(AgeingTest, KeptLockedAndPreloadedSpritesNeverAge) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), false));
  at(0);
  // Mode 2 keeps sprite 0 and mode 3 locks sprite 1, so ten calls well past 30 flips free neither.
  SM_GetSpriteImage(0, 2);
  SM_GetSpriteImage(1, 3);
  for (uint32_t flip = 100; flip < 110; ++flip) manageAt(flip);
  EXPECT_TRUE(SM_SpriteBuilt(0));
  EXPECT_TRUE(SM_SpriteBuilt(1));
  SM_ReleaseSprite(1);  // the lock goes
  EXPECT_TRUE(SM_SpriteBuilt(1));
  // The first release took off the lock and left the image; this one frees it.
  SM_ReleaseSprite(1);
  EXPECT_FALSE(SM_SpriteBuilt(1));
  SM_KillResource();

  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), true));
  at(0);
  for (int s = 0; s < 4; ++s) SM_GetSpriteImage(s, 1);
  for (uint32_t flip = 100; flip < 110; ++flip) manageAt(flip);
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(SM_SpriteBuilt(s)) << s;
}

TEST_F(AgeingTest, GlyphsGoOnlyWhenNoSpriteWent) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), false));
  at(0);
  SM_GetSpriteImage(3, 1);
  ASSERT_NE(SM_GetCharImage('A' - 32, 0, 0), nullptr);
  ASSERT_NE(SM_GetCharImage('B' - 32, 0, 1), nullptr);
  EXPECT_EQ(SM_GetFont(0)->built, 2);
  manageAt(50);
  EXPECT_FALSE(SM_SpriteBuilt(3));
  EXPECT_EQ(SM_GetFont(0)->built, 2) << "the sprite went this frame";
  manageAt(51);
  EXPECT_EQ(SM_GetFont(0)->built, 1);
  manageAt(52);
  EXPECT_EQ(SM_GetFont(0)->built, 0);
  EXPECT_EQ(SM_GetFont(0)->pixels, nullptr) << "a font left without glyphs is released";
}

TEST_F(AgeingTest, UseRenewsTheExpiry) {
  ASSERT_TRUE(open(uifix::write(uifix::standardBuilder()), false));
  at(0);
  SM_GetCharImage('A' - 32, 0, 0);
  at(25);
  SM_GetCharImage('A' - 32, 0, 0);
  // Counted from flip 0 the glyph would be 40 flips old and go; its use at 25 keeps it through 55.
  manageAt(40);
  EXPECT_EQ(SM_GetFont(0)->built, 1);
  manageAt(56);
  EXPECT_EQ(SM_GetFont(0)->built, 0);
}

TEST_F(AgeingTest, KillingTheResourceFreesEveryImage) {
  const std::vector<uint8_t> file = uifix::write(uifix::standardBuilder());
  HeapGuard guard;
  for (bool preload : {false, true}) {
    ASSERT_TRUE(open(file, preload));
    at(0);
    // Gives sprites 0 to 3 the modes 1, 2, 3, 1, so kept and locked images are also there to be
    // freed.
    for (int s = 0; s < 4; ++s) SM_GetSpriteImage(s, 1 + s % 3);
    SM_GetCharImage('A' - 32, 0, 0);
    SM_GetCharImage('A' - 32, 0, 1);
    SM_LoadScreen(1);
    SM_LoadScreen(2);
    SM_KillResource();
  }
}

}  // namespace
