// Homogeneous clipping of the geometry programs' triangles.
//
// A vertex carries its clip-space position (x, y, z, w: inside when
// -w <= x, y, z <= w) beside the values drawn with it: the homogeneous
// screen position (before the divide), s, t and the colour. Every one of
// them is linear in the model-space position, so a vertex made on a plane
// takes all of them at the same fraction and needs no clip-to-screen matrix.
#pragma once

#include <cstdint>

struct ClipVertex {
  float clip[4];
  float screen[4];
  float st[2];
  float rgba[4];
};

// Outcode: bit 0 x > w, 1 x < -w, 2 y > w, 3 y < -w, 4 z > w, 5 z < -w.
inline uint32_t clipOutcode(const float c[4]) {
  uint32_t code = 0;
  if (c[0] > c[3]) code |= 1;
  if (c[0] < -c[3]) code |= 2;
  if (c[1] > c[3]) code |= 4;
  if (c[1] < -c[3]) code |= 8;
  if (c[2] > c[3]) code |= 16;
  if (c[2] < -c[3]) code |= 32;
  return code;
}

constexpr int kClipMaxVerts = 9;  // a triangle cut by six planes

// Clips the triangle a, b, c against the six planes; writes the convex
// polygon (0 or 3 to kClipMaxVerts vertices, in order) and returns its size.
int clipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, ClipVertex out[kClipMaxVerts]);
