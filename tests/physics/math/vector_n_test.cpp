/*
 * Checks that the raw element pointer is set again whenever the storage behind it may change,
 * through resizing, copying or moving, and is null when empty.
 */
#include "physics/math/vector_n.h"

#include <gtest/gtest.h>

namespace {

using Phys::VectorN;

TEST(PhysVectorN, ElementPointerFollowsTheStorage) {
  VectorN v;
  EXPECT_EQ(v.getSize(), 0);
  EXPECT_EQ(v.m_elt, nullptr);
  v.resize(3);
  ASSERT_EQ(v.getSize(), 3);
  EXPECT_EQ(v.m_elt, v.m_storage.data());
  v[1] = 2.5f;
  v.resize(1000);  // the storage moves; new elements are 0
  EXPECT_EQ(v.m_elt, v.m_storage.data());
  EXPECT_EQ(v[1], 2.5f);
  EXPECT_EQ(v[999], 0.0f);

  VectorN copy = v;
  EXPECT_EQ(copy.m_elt, copy.m_storage.data());
  // A plain memberwise copy would leave this pointer aimed at v's floats.
  EXPECT_NE(copy.m_elt, v.m_elt);
  EXPECT_EQ(copy[1], 2.5f);

  VectorN moved = std::move(copy);
  EXPECT_EQ(moved.m_elt, moved.m_storage.data());
  EXPECT_EQ(moved[1], 2.5f);

  v.resize(0);
  EXPECT_EQ(v.m_elt, nullptr);
  // A negative size counts as 0.
  v.resize(-4);
  EXPECT_EQ(v.getSize(), 0);
}

}  // namespace
