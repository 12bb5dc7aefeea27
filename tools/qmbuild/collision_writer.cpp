/*
 * Packs convex meshes into one binary collision block and builds the box and prism meshes that can
 * go into it. The builders name triangles without minding their winding and leave that to
 * orientOutward at the end. collisionWriteBlock turns nothing round: it checks every mesh first,
 * then appends headers, vertices and indices to a local buffer, so a refusal leaves the caller's
 * vector empty.
 */
#include "tools/qmbuild/collision_writer.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "game/model/collision_block_layout.h"

namespace {
// Copies the object's bytes as they lie in memory, so T must be plain data laid out as the block
// stores it.
template <typename T>
void put(std::vector<uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}
void padTo16(std::vector<uint8_t>& out) { out.resize((out.size() + 15) & ~std::size_t{15}, 0); }

// Turns every triangle of a convex mesh to face away from the vertices' centroid:
// counter-clockwise seen from outside, (B - A) x (C - A) outward.
void orientOutward(CollisionMesh& m) {
  double c[3] = {0, 0, 0};
  for (const auto& v : m.vertices)
    for (int k = 0; k < 3; ++k) c[k] += v[k] / static_cast<double>(m.vertices.size());
  for (auto& t : m.triangles) {
    const auto& a = m.vertices[t[0]];
    const auto& b = m.vertices[t[1]];
    const auto& d = m.vertices[t[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // A negative dot product with the line from the centroid to A means the normal points inward;
    // swapping two corners reverses it. A zero product leaves the triangle as it is.
    if (n[0] * (a[0] - c[0]) + n[1] * (a[1] - c[1]) + n[2] * (a[2] - c[2]) < 0) std::swap(t[1], t[2]);
  }
}
}  // namespace

bool collisionWriteBlock(const std::vector<CollisionMesh>& meshes, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    // Indices are 16 bits, so 65,536 vertices, numbered 0 to 65535, are the most a triangle can
    // name.
    if (meshes[m].vertices.size() > 65536) {
      if (error) *error = "mesh " + std::to_string(m) + " has more than 65,536 vertices";
      return false;
    }
    for (const auto& t : meshes[m].triangles) {
      for (uint16_t v : t) {
        if (v >= meshes[m].vertices.size()) {
          if (error)
            *error = "mesh " + std::to_string(m) + " names vertex " + std::to_string(v) + " of " +
                     std::to_string(meshes[m].vertices.size());
          return false;
        }
      }
    }
  }
  std::vector<uint8_t> bytes;
  put(bytes, CollisionBlockHeader{static_cast<uint32_t>(meshes.size()), {0, 0, 0}});
  for (const CollisionMesh& mesh : meshes) {
    put(bytes, CollisionMeshHeader{
                   static_cast<uint32_t>(mesh.vertices.size()), static_cast<uint32_t>(mesh.triangles.size()), {0, 0}});
    for (const auto& v : mesh.vertices) {
      const float xyzw[4] = {v[0], v[1], v[2], 1.0f};
      put(bytes, xyzw);
    }
    for (const auto& t : mesh.triangles) put(bytes, t);
    // A triangle takes 6 bytes: three make 18, this word brings them to 20, and padTo16 then
    // rounds up the size of the whole block so far.
    if (mesh.triangles.size() % 2 != 0) put(bytes, uint16_t{0});  // the odd index count's unused word
    padTo16(bytes);
  }
  out = std::move(bytes);
  return true;
}

CollisionMesh collisionBoxMesh(float sizeX, float sizeY, float sizeZ, std::array<float, 3> centre) {
  CollisionMesh m;
  const float hx = sizeX / 2, hy = sizeY / 2, hz = sizeZ / 2;
  // Bits 0, 1 and 2 of i pick the +x, +y and +z side: corner 5 is +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    m.vertices.push_back(
        {centre[0] + ((i & 1) ? hx : -hx), centre[1] + ((i & 2) ? hy : -hy), centre[2] + ((i & 4) ? hz : -hz)});
  }
  // Two triangles per face, counter-clockwise seen from outside.
  const uint16_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (const auto& f : faces) {
    m.triangles.push_back({f[0], f[1], f[2]});
    m.triangles.push_back({f[0], f[2], f[3]});
  }
  orientOutward(m);
  return m;
}

CollisionMesh collisionPrismMesh(int sides, float radius, float width) {
  CollisionMesh m;
  const float hx = width / 2;
  for (int s = 0; s < sides; ++s) {
    const double a = 2.0 * 3.14159265358979323846 * s / sides;
    const float y = static_cast<float>(radius * std::cos(a)), z = static_cast<float>(radius * std::sin(a));
    m.vertices.push_back({-hx, y, z});
    m.vertices.push_back({hx, y, z});
  }
  const auto n = static_cast<uint16_t>(sides);
  for (uint16_t s = 0; s < n; ++s) {
    // Rim point s has its -x end at vertex 2s and its +x end at 2s + 1. The modulo closes the
    // ring: with 6 sides, s = 5 joins vertices 10 and 11 to 0 and 1.
    const uint16_t t = static_cast<uint16_t>((s + 1) % n);
    const uint16_t l0 = static_cast<uint16_t>(2 * s), r0 = static_cast<uint16_t>(2 * s + 1);
    const uint16_t l1 = static_cast<uint16_t>(2 * t), r1 = static_cast<uint16_t>(2 * t + 1);
    m.triangles.push_back({l0, l1, r1});  // the rim
    m.triangles.push_back({l0, r1, r0});
  }
  // Each cap is a fan of n - 2 triangles from vertex 0 or 1, so a closed solid needs at least 3
  // sides.
  for (uint16_t s = 1; s + 1 < n; ++s) {
    m.triangles.push_back({0, static_cast<uint16_t>(2 * (s + 1)), static_cast<uint16_t>(2 * s)});          // the -x cap
    m.triangles.push_back({1, static_cast<uint16_t>(2 * s + 1), static_cast<uint16_t>(2 * (s + 1) + 1)});  // +x cap
  }
  orientOutward(m);
  return m;
}

