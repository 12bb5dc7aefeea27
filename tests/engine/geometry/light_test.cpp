#include "engine/geometry/light.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/vu/libvu0.h"

namespace {

// The light table is the engine's for the whole run: each test puts it back.
class LightTest : public testing::Test {
 protected:
  void SetUp() override { saved_ = {light0, light1, light2, color0, color1, color2, ambient}; }
  void TearDown() override {
    light0 = saved_[0], light1 = saved_[1], light2 = saved_[2];
    color0 = saved_[3], color1 = saved_[4], color2 = saved_[5], ambient = saved_[6];
  }
  static void expectVector(const _ov_light_vector& v, float x, float y, float z, float w, const char* what) {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
    EXPECT_FLOAT_EQ(v.w, w) << what;
  }
  // The cosine the lit programs get for normal n and light i: n (row vector) times the light matrix.
  static float cosine(const float n[3], int i) {
    const _matrix4* m = ovLightGetLightMatrix();
    return n[0] * m->M[0][i] + n[1] * m->M[1][i] + n[2] * m->M[2][i];
  }

 private:
  std::array<_ov_light_vector, 7> saved_;
};

TEST_F(LightTest, StartsWithTheInitialTable) {
  expectVector(light0, 0, 0.5f, 0.5f, 0, "light0");
  expectVector(light1, 0, 0, 0, 0, "light1");
  expectVector(light2, 0, 0, 0, 0, "light2");
  expectVector(color0, 102.4f, 102.4f, 102.4f, 0, "color0");
  expectVector(color1, 76.8f, 76.8f, 76.8f, 0, "color1");
  expectVector(color2, 0, 128.0f, 0, 0, "color2");
  expectVector(ambient, 19.2f, 19.2f, 19.2f, 0, "ambient");
  for (const void* v : {static_cast<const void*>(&light0), static_cast<const void*>(&ambient),
                        static_cast<const void*>(&colorMatrix), static_cast<const void*>(&lightMatrix)})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 16, 0u) << "16-byte aligned for the vector unit";
}

TEST_F(LightTest, SettersTakeIndicesZeroToTwoAsGivenAndIgnoreOthers) {
  const float dir[4] = {3, 4, 0, 7};  // not normalised, w kept
  ovLightSetLightDirection(2, dir);
  expectVector(light2, 3, 4, 0, 7, "light2 as given");
  const float c[4] = {1, 2, 3, 4};
  for (int bad : {3, -1}) {
    ovLightSetColor(bad, c);
    ovLightSetLightDirection(bad, c);
  }
  expectVector(color0, 102.4f, 102.4f, 102.4f, 0, "color0");
  expectVector(color1, 76.8f, 76.8f, 76.8f, 0, "color1");
  expectVector(color2, 0, 128.0f, 0, 0, "color2");
  expectVector(light0, 0, 0.5f, 0.5f, 0, "light0");
  ovLightSetColor(1, c);
  ovLightSetAmbient(dir);
  ovLightCreateLightColorMatrix();
  const _matrix4* m = ovLightGetColorMatrix();
  EXPECT_EQ(m, &colorMatrix);
  const float want[4][4] = {{102.4f, 102.4f, 102.4f, 0}, {1, 2, 3, 4}, {0, 128, 0, 0}, {3, 4, 0, 7}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(m->M[r][k], want[r][k]) << "row " << r << " column " << k;
}

TEST_F(LightTest, RotationBringsTheDirectionsIntoLocalSpaceNormalised) {
  // A quarter turn about z (row vectors: local x goes to world y).
  _matrix4 r;
  M4_Identity(&r);
  r.M[0][0] = 0, r.M[0][1] = 1;
  r.M[1][0] = -1, r.M[1][1] = 0;
  const float down[4] = {0, -1, 0, 0};
  ovLightSetLightDirection(1, down);
  ovLightCreateNormalizedLightMatrix(&r);
  const _matrix4* m = ovLightGetLightMatrix();
  EXPECT_EQ(m, &lightMatrix);
  // light0 (0, 0.5, 0.5) in world is (0.5, 0, 0.5) in local space (the inverse rotation), normalised and
  // negated; light1 straight down in world runs along local -x; light2 (zero) gives a zero column.
  const float s = std::sqrt(0.5f);
  const float want[3][3] = {{-s, 1, 0}, {0, 0, 0}, {-s, 0, 0}};  // rows 0-2, columns light 0-2
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m->M[row][i], want[row][i], 1e-6f) << "row " << row << " light " << i;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m->M[3][k], 0.0f);
    EXPECT_EQ(m->M[k][3], 0.0f);
  }
  // A local normal facing the light (local +x, which is world +y) gets the full cosine.
  const float up[3] = {1, 0, 0};
  EXPECT_NEAR(cosine(up, 1), 1.0f, 1e-6f);
}

TEST_F(LightTest, NormalFacingARayGetsOneAndAZeroDirectionGetsZero) {
  sceVu0FMATRIX m;
  const float down[4] = {0, -2, 0, 0}, zero[4] = {0, 0, 0, 0}, side[4] = {1, 0, 0, 0};
  sceVu0NormalLightMatrix(m, down, zero, side);
  const float n[3] = {0, 1, 0};
  const float cos0 = n[0] * m[0][0] + n[1] * m[1][0] + n[2] * m[2][0];
  EXPECT_FLOAT_EQ(cos0, 1.0f) << "a ray travelling down meets an upward face head on";
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(m[row][1], 0.0f) << "zero direction: zero column, not NaN";
    EXPECT_FALSE(std::isnan(m[row][1]));
  }
  EXPECT_FLOAT_EQ(m[0][2], -1.0f);
}

}  // namespace
