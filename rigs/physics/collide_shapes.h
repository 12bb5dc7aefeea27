// Shapes for the collision pipeline tests: an icosphere (a round convex mesh)
// and GridHeightField, a height field whose grid heights come from a function
// (flat, ramp, seeded bumps). Each builder fills a fresh Phys::Geometry the
// caller owns.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/collide/shapes/height_field.h"
#include "physics/math/aabb.h"
#include "physics/math/vector3.h"

namespace phys_test {

// An icosahedron subdivided `levels` times with welded vertices pushed onto
// the sphere: 642 vertices and 1,280 faces at 3 levels. Outward winding.
inline std::unique_ptr<Phys::Geometry> makeIcosphere(float radius, int levels = 3) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Phys::Vector3> v = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<uint16_t, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (auto& p : v) p = p.getNormalized();
  for (int level = 0; level < levels; ++level) {
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> middle;
    auto mid = [&](uint16_t a, uint16_t b) {
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      const auto found = middle.find(key);
      if (found != middle.end()) return found->second;
      v.push_back(((v[a] + v[b]) * 0.5f).getNormalized());
      const auto index = static_cast<uint16_t>(v.size() - 1);
      middle[key] = index;
      return index;
    };
    std::vector<std::array<uint16_t, 3>> next;
    for (const auto& tri : f) {
      const uint16_t a = mid(tri[0], tri[1]);
      const uint16_t b = mid(tri[1], tri[2]);
      const uint16_t c = mid(tri[2], tri[0]);
      next.push_back({tri[0], a, c});
      next.push_back({tri[1], b, a});
      next.push_back({tri[2], c, b});
      next.push_back({a, b, c});
    }
    f.swap(next);
  }
  for (auto& p : v) {
    p = p * radius;
    p.w = 1.0f;
  }
  std::vector<Phys::TriangleIndices> triangles;
  for (const auto& tri : f) triangles.push_back({{tri[0], tri[1], tri[2]}});
  auto g = std::make_unique<Phys::Geometry>();
  g->addVertices(v.data(), static_cast<unsigned int>(v.size()));
  g->addTriangles(triangles.data(), static_cast<unsigned int>(triangles.size()));
  return g;
}

// Heights h(x, z) sampled on a grid of `cells` x `cells` square cells of side
// `cell` from the field's origin; two triangles a cell, split along the
// diagonal from (x0, z1) to (x1, z0); y up. Outside the grid the edge cells
// extend. `collidePoints` follows the terrain's contract with y up: true at
// the first point on or below the surface; otherwise each depth is the
// point's distance above the surface under it (measured along that
// triangle's normal) when below the tolerance, else the largest float.
class GridHeightField : public Phys::HeightField {
 public:
  GridHeightField(int cells, float cell, const std::function<float(float, float)>& height)
      : m_cells(cells), m_cell(cell), m_heights(static_cast<std::size_t>((cells + 1) * (cells + 1))) {
    float top = 0.0f;
    for (int i = 0; i <= cells; ++i)
      for (int j = 0; j <= cells; ++j) {
        const float h = height(static_cast<float>(i) * cell, static_cast<float>(j) * cell);
        at(i, j) = h;
        top = std::max(top, h);
      }
    m_size = Phys::Vector3(static_cast<float>(cells) * cell, top, static_cast<float>(cells) * cell);
    m_resolution_x = cells + 1;
    m_resolution_z = cells + 1;
  }

  float getHeightAt(float x, float z) const override {
    float h = 0.0f;
    Phys::Vector3 n;
    getHeightAndNormalAt(x, z, h, n);
    return h;
  }

  bool getHeightAndNormalAt(float x, float z, float& height, Phys::Vector3& normal) const override {
    const int i = std::clamp(static_cast<int>(std::floor(x / m_cell)), 0, m_cells - 1);
    const int j = std::clamp(static_cast<int>(std::floor(z / m_cell)), 0, m_cells - 1);
    const float fx = x / m_cell - static_cast<float>(i);
    const float fz = z / m_cell - static_cast<float>(j);
    const float h00 = at(i, j), h10 = at(i + 1, j), h01 = at(i, j + 1), h11 = at(i + 1, j + 1);
    float dx = 0.0f;  // slope along x over one cell
    float dz = 0.0f;
    if (fx + fz <= 1.0f) {
      dx = h10 - h00;
      dz = h01 - h00;
      height = h00 + fx * dx + fz * dz;
    } else {
      dx = h11 - h01;
      dz = h11 - h10;
      height = h11 - (1.0f - fx) * dx - (1.0f - fz) * dz;
    }
    normal = Phys::Vector3(-dx, m_cell, -dz).getNormalized();
    return true;
  }

  bool collidePoints(const Phys::Vector3* points, int count, float tolerance, float* depths,
                     Phys::Vector3* normals) const override {
    for (int k = 0; k < count; ++k) {
      float h = 0.0f;
      getHeightAndNormalAt(points[k].x, points[k].z, h, normals[k]);
      const float d = (points[k].y - h) * normals[k].y;
      if (d <= 0.0f) return true;
      depths[k] = d < tolerance ? d : FLT_MAX;
    }
    return false;
  }

  // The cells under the box's x-z extent, two triangles each.
  void polygonizeRegion(const Phys::AABB& box, std::vector<Phys::TriangleIndices>& triangles,
                        std::vector<Phys::Vector3>& vertices) const override {
    const int i0 = std::clamp(static_cast<int>(std::floor(box.m_min.x / m_cell)), 0, m_cells - 1);
    const int i1 = std::clamp(static_cast<int>(std::floor(box.m_max.x / m_cell)), 0, m_cells - 1);
    const int j0 = std::clamp(static_cast<int>(std::floor(box.m_min.z / m_cell)), 0, m_cells - 1);
    const int j1 = std::clamp(static_cast<int>(std::floor(box.m_max.z / m_cell)), 0, m_cells - 1);
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        const auto base = static_cast<uint16_t>(vertices.size());
        for (int k = 0; k < 4; ++k) {
          const int ii = i + (k & 1);
          const int jj = j + (k >> 1);
          vertices.emplace_back(static_cast<float>(ii) * m_cell, at(ii, jj), static_cast<float>(jj) * m_cell);
        }
        // Counter-clockwise seen from above (y up).
        triangles.push_back({{base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1)}});
        triangles.push_back({{static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 3)}});
      }
  }

  void getRowHeights(int row, float* heights) const override {
    for (int i = 0; i <= m_cells; ++i) heights[i] = at(i, std::clamp(row, 0, m_cells));
  }

 private:
  float& at(int i, int j) { return m_heights[static_cast<std::size_t>(j * (m_cells + 1) + i)]; }
  float at(int i, int j) const { return m_heights[static_cast<std::size_t>(j * (m_cells + 1) + i)]; }

  int m_cells;
  float m_cell;
  std::vector<float> m_heights;
};

}  // namespace phys_test
