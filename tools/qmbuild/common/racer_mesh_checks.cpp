/*
 * Walks a finished mesh without changing it and reports the first fault in words. The skinning
 * check goes vertex by vertex, while the closed-mesh check and the triangle count share one walk
 * that turns strips and lists into triangles of the same winding. Both of those compare positions
 * through rounded integer keys, so vertices split for a different normal or texture coordinate
 * still count as one point.
 */
#include "tools/qmbuild/common/racer_mesh_checks.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "tools/qmbuild/byte_writer.h"

namespace qmbuild {
namespace {

// A position matched to a hundredth of a unit.
using Key = std::array<int64_t, 3>;
// Rounds to the nearest hundredth: 1.004 becomes 100 and 1.006 becomes 101.
Key keyOf(const GeoVertex& v) {
  Key k{};
  for (int i = 0; i < 3; ++i) k[static_cast<size_t>(i)] = std::llround(static_cast<double>(v.pos[i]) * 100.0);
  return k;
}

// Calls f(a, b, c) for every drawn triangle of the mesh.
template <typename F>
void eachTriangle(const GeoMesh& mesh, F f) {
  for (const GeoMaterial& m : mesh.materials)
    for (const GeoRun& run : m.runs) {
      const std::vector<GeoVertex>& v = run.vertices;
      if (run.strip) {
        // For vertices v0 to v3, triangle 1 comes out as v2, v1, v3, wound like triangle 0.
        // Testing k + 2 against the size, not k against size - 2, keeps a run shorter than three
        // from wrapping round.
        for (size_t k = 0; k + 2 < v.size(); ++k) {
          if (k % 2 == 0)
            f(v[k], v[k + 1], v[k + 2]);
          else
            f(v[k + 1], v[k], v[k + 2]);
        }
      } else {
        for (size_t k = 0; k + 2 < v.size(); k += 3) f(v[k], v[k + 1], v[k + 2]);
      }
    }
}

bool degenerate(const Key& a, const Key& b, const Key& c) { return a == b || b == c || a == c; }

std::string where(const Key& k) {
  return "(" + std::to_string(static_cast<double>(k[0]) / 100.0) + ", " +
         std::to_string(static_cast<double>(k[1]) / 100.0) + ", " + std::to_string(static_cast<double>(k[2]) / 100.0) +
         ")";
}

}  // namespace

bool checkSkinnedMesh(const GeoMesh& mesh, std::string* error) {
  const size_t bones = mesh.bones.size();
  for (size_t mi = 0; mi < mesh.materials.size(); ++mi)
    for (const GeoRun& run : mesh.materials[mi].runs)
      for (const GeoVertex& v : run.vertices) {
        const std::string at = "material " + std::to_string(mi) + ": a vertex ";
        if (v.boneA >= bones || v.boneB >= bones)
          return fail(error, at + "names bone " + std::to_string(v.boneA >= bones ? v.boneA : v.boneB) + " of " +
                                 std::to_string(bones));
        // Written as a negated range so that a NaN fails as well; the tests of s, t and the
        // normal's length do the same.
        if (!(v.weight >= 0.0f && v.weight <= 1.0f))
          return fail(error, at + "has weights " + std::to_string(1.0f - v.weight) + " and " +
                                 std::to_string(v.weight) + ", not two shares of one");
        if (!(v.s >= 0.0f && v.s <= 1.0f && v.t >= 0.0f && v.t <= 1.0f))
          return fail(error, at + "samples outside its sheet");
        if (mesh.lit) {
          const float l = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
          if (!(std::fabs(l - 1.0f) < 0.01f)) return fail(error, at + "has a normal of length " + std::to_string(l));
        }
      }
  return true;
}

bool checkClosedMesh(const GeoMesh& mesh, std::string* error) {
  std::map<std::pair<Key, Key>, int> edges;  // a -> b counts +1, b -> a counts -1
  eachTriangle(mesh, [&](const GeoVertex& va, const GeoVertex& vb, const GeoVertex& vc) {
    const Key a = keyOf(va), b = keyOf(vb), c = keyOf(vc);
    // A repeated position would give an edge from a point to itself, which falls to the else
    // branch and leaves a count of -1 that nothing cancels.
    if (degenerate(a, b, c)) return;
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
      // Both directions share one entry, lower key first: triangles a, b, c and b, a, d bring edge
      // a-b to 1 - 1 = 0.
      if (p < q)
        ++edges[{p, q}];
      else
        --edges[{q, p}];
    }
  });
  for (const auto& [edge, count] : edges)
    if (count != 0)
      return fail(error, "the edge " + where(edge.first) + " - " + where(edge.second) + " is " +
                             (count > 0 ? "not met by a triangle wound back along it" : "met twice the same way"));
  return true;
}

uint32_t meshTriangles(const GeoMesh& mesh) {
  uint32_t n = 0;
  eachTriangle(mesh, [&](const GeoVertex& a, const GeoVertex& b, const GeoVertex& c) {
    if (!degenerate(keyOf(a), keyOf(b), keyOf(c))) ++n;
  });
  return n;
}

}  // namespace qmbuild
