// Seeded random pairs of convex shapes for the accuracy tests and the
// accuracy benchmark: spheres (radius 0.2-1.5), boxes (half extents
// 0.1-1.5), 24-point hulls (radius 0.2-1.5) and planes, each turned at
// random, the second placed from the first along a random direction so that
// the set holds separated and overlapping pairs. A pair is built in a
// CollideScene, asked through the detector's pair dispatch (the engine's
// answer) and measured by the double-precision oracles (the exact answer).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rigs/physics/collide_bodies.h"
#include "rigs/physics/oracles.h"
#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"

namespace accuracy {

enum class Kind { Sphere, Box, Hull, Plane };

inline const char* kindName(Kind k) {
  switch (k) {
    case Kind::Sphere:
      return "sphere";
    case Kind::Box:
      return "box";
    case Kind::Hull:
      return "hull";
    case Kind::Plane:
      return "plane";
  }
  return "?";
}

// The convex hull of points in general position, as outward triangles over
// the points that are on it (brute force over all triples; fine for a few
// dozen points).
inline std::unique_ptr<Phys::Geometry> hullOf(const std::vector<Phys::Vector3>& points) {
  const int n = static_cast<int>(points.size());
  std::vector<D3> p;
  for (const Phys::Vector3& v : points) p.push_back({v.x, v.y, v.z});
  std::vector<std::array<int, 3>> faces;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        const D3 normal = (p[j] - p[i]).cross(p[k] - p[i]);
        int above = 0, below = 0;
        for (int m = 0; m < n; ++m) {
          if (m == i || m == j || m == k) continue;
          const double s = normal.dot(p[m] - p[i]);
          above += s > 0.0;
          below += s < 0.0;
        }
        if (above == 0) faces.push_back({i, j, k});
        if (below == 0) faces.push_back({i, k, j});
      }
  std::vector<int> index(n, -1);
  std::vector<Phys::Vector3> kept;
  std::vector<Phys::TriangleIndices> triangles;
  for (const auto& f : faces) {
    Phys::TriangleIndices t;
    for (int c = 0; c < 3; ++c) {
      if (index[f[c]] < 0) {
        index[f[c]] = static_cast<int>(kept.size());
        kept.push_back(points[f[c]]);
      }
      t.m_verts[c] = static_cast<uint16_t>(index[f[c]]);
    }
    triangles.push_back(t);
  }
  auto g = std::make_unique<Phys::Geometry>();
  phys_test::addMesh(*g, kept, triangles);
  return g;
}

// One shape of a pair: its kind, size and pose.
struct ShapeSpec {
  Kind kind = Kind::Sphere;
  float radius = 0.0f;                // sphere; hull: its points' largest radius
  Phys::Vector3 half;                 // box half extents
  std::vector<Phys::Vector3> points;  // hull points, in the body frame
  Phys::Vector3 at;                   // centre (plane: a point on it)
  Phys::Quaternion turn;              // orientation
  Phys::Vector3 normal;               // plane normal (world)
  float boundingRadius() const { return kind == Kind::Box ? half.length() : radius; }
};

inline std::string describe(const ShapeSpec& s) {
  std::ostringstream o;
  o.precision(9);
  o << kindName(s.kind);
  if (s.kind == Kind::Sphere) o << " r " << s.radius;
  if (s.kind == Kind::Box) o << " half (" << s.half.x << ", " << s.half.y << ", " << s.half.z << ")";
  if (s.kind == Kind::Hull) o << " of " << s.points.size() << " points, r " << s.radius;
  if (s.kind == Kind::Plane) o << " normal (" << s.normal.x << ", " << s.normal.y << ", " << s.normal.z << ")";
  o << " at (" << s.at.x << ", " << s.at.y << ", " << s.at.z << ") turn (" << s.turn.m_real << ", " << s.turn.m_imag.x
    << ", " << s.turn.m_imag.y << ", " << s.turn.m_imag.z << ")";
  return o.str();
}

class PairMaker {
 public:
  explicit PairMaker(uint32_t seed) : m_random(seed) {}

  float uniform(float lo, float hi) { return lo + (hi - lo) * m_random.nextUnit(); }
  Phys::Vector3 direction() {
    for (;;) {
      const Phys::Vector3 d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      const float l = d.length();
      if (l > 0.05f && l <= 1.0f) return d / l;
    }
  }
  Phys::Quaternion turn() { return phys_test::rotation(uniform(0.0f, 6.2831853f), direction()); }

  ShapeSpec shape(Kind kind) {
    ShapeSpec s;
    s.kind = kind;
    s.turn = turn();
    if (kind == Kind::Sphere) s.radius = uniform(0.2f, 1.5f);
    if (kind == Kind::Box) s.half = Phys::Vector3(uniform(0.1f, 1.5f), uniform(0.1f, 1.5f), uniform(0.1f, 1.5f));
    if (kind == Kind::Hull) {
      const float r = uniform(0.2f, 1.5f);
      for (int i = 0; i < 24; ++i) s.points.push_back(direction() * (r * uniform(0.7f, 1.0f)));
      for (const Phys::Vector3& p : s.points) s.radius = std::max(s.radius, p.length());
    }
    if (kind == Kind::Plane) {
      s.normal = direction();
      s.turn = Phys::Quaternion();
    }
    return s;
  }

  // A then B: A about the origin, B along a random direction at a distance
  // that makes about half the pairs overlap. A plane is always B.
  std::pair<ShapeSpec, ShapeSpec> pair(Kind a, Kind b) {
    ShapeSpec sa = shape(a);
    ShapeSpec sb = shape(b);
    sa.at = Phys::Vector3(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
    if (b == Kind::Plane) {
      sb.at = sa.at - sb.normal * (sa.boundingRadius() * uniform(0.3f, 1.6f));
    } else {
      const float reach = (sa.boundingRadius() + sb.boundingRadius()) * uniform(0.35f, 1.3f);
      sb.at = sa.at + direction() * reach;
    }
    return {sa, sb};
  }

 private:
  Phys::QuickRandom m_random;
};

// What the engine answers for a pair: overlap, or the separation.
struct Answer {
  bool overlap = false;
  float distance = 0.0f;
};

// A pair built in a scene whose tolerance reaches past every gap, so every
// separated pair yields a contact with its distance.
class PosedPair {
 public:
  PosedPair(const ShapeSpec& a, const ShapeSpec& b) : scene(1.0e4f), m_a(a), m_b(b) {
    bodyA = build(a);
    bodyB = build(b);
    Phys::PairList order;
    Phys::InternalCollide::appendNormalOrder(order, scene.c(bodyA), scene.c(bodyB));
    first = order[0].objectA;
    second = order[0].objectB;
  }

  Answer engine() {
    interpenetrations.clear();
    phantoms.clear();
    contacts.clear();
    scene.internal().pairDispatch(first, second, interpenetrations, phantoms, contacts);
    Answer out;
    out.overlap = !interpenetrations.empty();
    if (!contacts.empty()) out.distance = contacts[0].m_contact.m_distance;
    return out;
  }

  Exact exact() const {
    const ShapeSpec& a = m_a;
    const ShapeSpec& b = m_b;
    if (a.kind == Kind::Sphere && b.kind == Kind::Sphere)
      return spheres(centre(bodyA), a.radius, centre(bodyB), b.radius);
    if (b.kind == Kind::Plane) {
      const D3 n{b.normal.x, b.normal.y, b.normal.z};
      const double d = n.dot({b.at.x, b.at.y, b.at.z});
      if (a.kind == Kind::Sphere) return {n.dot(centre(bodyA)) - d - a.radius};
      return polytopePlane(polytope(bodyA), n, d);
    }
    if (a.kind == Kind::Sphere || b.kind == Kind::Sphere) {
      const bool aIsSphere = a.kind == Kind::Sphere;
      const Phys::RigidBody* sphere = aIsSphere ? bodyA : bodyB;
      const Phys::RigidBody* other = aIsSphere ? bodyB : bodyA;
      const ShapeSpec& s = aIsSphere ? a : b;
      const ShapeSpec& o = aIsSphere ? b : a;
      if (o.kind == Kind::Box) {
        // The centre in the box's frame: the inverse of its placement, in double.
        const Phys::Transform& t = transform(other);
        const D3 rel = centre(sphere) - D3{t.m_element[12], t.m_element[13], t.m_element[14]};
        const D3 local{rel.dot(column(t, 0)), rel.dot(column(t, 1)), rel.dot(column(t, 2))};
        return sphereBox(local, s.radius, {o.half.x, o.half.y, o.half.z});
      }
      return spherePolytope(centre(sphere), s.radius, polytope(other));
    }
    return polytopes(polytope(bodyA), polytope(bodyB));
  }

  // The smaller shape's bounding radius: errors are measured against it.
  float size() const {
    if (m_b.kind == Kind::Plane) return m_a.boundingRadius();
    return std::min(m_a.boundingRadius(), m_b.boundingRadius());
  }

  std::string describe() const { return "A " + accuracy::describe(m_a) + "; B " + accuracy::describe(m_b); }

  phys_test::CollideScene scene;
  Phys::RigidBody* bodyA = nullptr;
  Phys::RigidBody* bodyB = nullptr;
  Phys::Collidable* first = nullptr;
  Phys::Collidable* second = nullptr;
  Phys::PairList interpenetrations;
  Phys::PairList phantoms;
  Phys::ContactList contacts;

 private:
  Phys::RigidBody* build(const ShapeSpec& s) {
    switch (s.kind) {
      case Kind::Sphere:
        return scene.sphere(s.radius, 1.0f, s.at);
      case Kind::Box:
        return scene.box(s.half, 1.0f, s.at, s.turn);
      case Kind::Hull:
        return scene.mesh(hullOf(s.points), 1.0f, s.at, s.turn);
      case Kind::Plane:
        return scene.plane(s.normal, s.normal.dot(s.at));
    }
    return nullptr;
  }
  static const Phys::Transform& transform(const Phys::RigidBody* body) {
    const Phys::Primitive* p = body->m_primitives[0];
    p->recomputeWorldTransforms();
    return p->m_bodyToWorldTransform;
  }
  static D3 column(const Phys::Transform& t, int c) {
    return {t.m_element[4 * c], t.m_element[4 * c + 1], t.m_element[4 * c + 2]};
  }
  static D3 centre(const Phys::RigidBody* body) {
    const Phys::Transform& t = transform(body);
    return {t.m_element[12], t.m_element[13], t.m_element[14]};
  }
  static Polytope polytope(const Phys::RigidBody* body) {
    const auto* p = static_cast<const Phys::GeometricPrimitive*>(body->m_primitives[0]);
    const Phys::Transform& t = transform(body);
    Polytope out;
    const Phys::Geometry& g = *p->m_geometry;
    for (int32_t i = 0; i < g.m_vertex_count; ++i) {
      const Phys::Vector3& v = g.m_vertices[i];
      out.vertices.push_back(column(t, 0) * v.x + column(t, 1) * v.y + column(t, 2) * v.z +
                             D3{t.m_element[12], t.m_element[13], t.m_element[14]});
    }
    for (int32_t i = 0; i < g.m_triangle_count; ++i) {
      const Phys::TriangleIndices& f = g.m_triangles[i];
      out.faces.push_back({f.m_verts[0], f.m_verts[1], f.m_verts[2]});
    }
    return out;
  }

  ShapeSpec m_a;
  ShapeSpec m_b;
};

}  // namespace accuracy
