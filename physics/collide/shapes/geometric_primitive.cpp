// Phys::GeometricPrimitive (see geometric_primitive.h).
#include "physics/collide/shapes/geometric_primitive.h"

#include <cmath>
#include <cstring>

#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/shapes/inertial_tensor.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

namespace {

Vector3 asPoint(const Vector3& v) { return Vector3(v.x, v.y, v.z); }

// A primitive without an entity counts as moving, so it gets the rotation-proof cube and, for a
// soup, the OBB tree.
bool bodyIsFixed(const Entity* entity) { return entity != nullptr && entity->isFixed(); }

}  // namespace

GeometricPrimitive::GeometricPrimitive(RigidBody* body, Geometry* geometry, const Transform& bodyToLocal, float mass,
                                       CDType type)
    : Primitive(type, body, bodyToLocal, mass),
      m_geometry(geometry),
      m_KDOPTree(nullptr),
      m_OBBTree(nullptr),
      m_OBB(nullptr),
      m_connectivity(nullptr) {}

// Each release pairs with the one reference its build method took, and the null checks skip
// structures this primitive never held. The registry looks entries up by m_geometry, so that
// pointer must not change while any reference is held.
GeometricPrimitive::~GeometricPrimitive() {
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  if (m_KDOPTree != nullptr) registry.releaseKDOPTreeRef(m_geometry);
  if (m_OBBTree != nullptr) registry.releaseOBBTreeRef(m_geometry);
  if (m_OBB != nullptr) registry.releaseOBBRef(m_geometry);
  if (m_connectivity != nullptr) registry.releaseConnectivityRef(m_geometry);
  notifyDependants(GOING_AWAY);
}

// Refreshes the transforms on every call. Loops over many vertices, as in precomputeCDinfo,
// refresh once and then apply m_bodyToWorldTransform directly.
Vector3 GeometricPrimitive::getWorldVertex(int i) const {
  recomputeWorldTransforms();
  return m_bodyToWorldTransform.getTransformedPos(m_geometry->m_vertices[i]);
}

Vector3 GeometricPrimitive::getWorldFaceVertex(int triangle, unsigned char k) const {
  return getWorldVertex(m_geometry->m_triangles[triangle].m_verts[k]);
}

Vector3 GeometricPrimitive::getLocalVertex(int i) const {
  return m_bodyToLocalTransform.getTransformedPos(m_geometry->m_vertices[i]);
}

// Passing false for the ambiguous result makes the answer strict: a point with no triangle on one
// side along x, or with two disagreeing faces, counts as outside.
bool GeometricPrimitive::insideBody(const Vector3& point) const {
  const Vector3 q = m_localToBodyTransform.getTransformedPos(point);
  return GeometryUtil::isPointInside(m_geometry, q, Vector3(1.0f, 0.0f, 0.0f), false);
}

AABB GeometricPrimitive::computeLocalAABB() const {
  AABB box;
  if (m_geometry == nullptr) return box;
  for (int i = 0; i < m_geometry->m_vertex_count; ++i) box.include(getLocalVertex(i));
  return box;
}

bool GeometricPrimitive::computeMassProperties() {
  if (m_geometry == nullptr) return false;
  InertialTensorComputer::computeInertialTensorM(*this, 1.0f, m_centreOfMass, m_unitInertia, m_volume);
  const Vector3& c = m_centreOfMass;
  // A mesh enclosing no volume makes the centre non-finite, and one bad component is enough to
  // replace both centre and inertia. m_volume keeps what the computation wrote, and the method
  // still returns true; only a null geometry gives false.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
    m_centreOfMass = Vector3(0.0f, 0.0f, 0.0f);
    m_unitInertia = Matrix3_Identity * (16.0f / 3.0f);
  }
  return true;
}

void GeometricPrimitive::precomputeCDinfo(float tolerance) {
  if (m_geometry == nullptr) return;
  // The tolerance is split between opposite sides: 0.1 moves each face out by 0.05, so the box
  // gets 0.1 wider along each axis.
  const float grow = tolerance / 2.0f;
  const Vector3 g(grow, grow, grow);
  if (bodyIsFixed(m_entity)) {
    recomputeWorldTransforms();
    AABB box;
    for (int i = 0; i < m_geometry->m_vertex_count; ++i)
      box.include(m_bodyToWorldTransform.getTransformedPos(m_geometry->m_vertices[i]));
    m_AABB = AABB(box.m_min - g, box.m_max + g);
    // The box is in world space but m_centre belongs to the rigid body's frame, hence the inverse.
    // Without a local-to-world transform m_centre keeps its earlier value.
    if (m_localToWorldTransform != nullptr)
      m_centre = m_localToWorldTransform->getInverse().getTransformedPos((m_AABB.m_min + m_AABB.m_max) * 0.5f);
  } else {
    // The sphere is found in the mesh's frame and only its centre is transformed, so r holds only
    // while the transforms do not scale. With r = 2 and tolerance 0.1, h is 2.05 and the cube's
    // side 4.1.
    Vector3 c;
    float r = 0.0f;
    GeometryUtil::minSphere(m_geometry->m_vertices, m_geometry->m_vertex_count, c, r);
    m_centre = asPoint(m_bodyToLocalTransform.getTransformedPos(c));
    recomputeWorldTransforms();
    const Vector3 cw = asPoint(m_bodyToWorldTransform.getTransformedPos(c));
    const float h = r + grow;
    const Vector3 half(h, h, h);
    m_AABB = AABB(cw - half, cw + half);
  }

  if (m_type == CD_CXGEOMETRIC) {
    buildOBB();
    buildConnectivity();
  } else if (m_type == CD_GEOMETRIC) {
    if (bodyIsFixed(m_entity))
      buildKDOPTree();
    else
      buildOBBTree();
  }
}

// The early return keeps this primitive at one reference however often precomputeCDinfo runs,
// which matches the single release in the destructor. The registry must build before the reference
// is fetched. The three build methods below follow the same pattern.
void GeometricPrimitive::buildKDOPTree() {
  if (m_KDOPTree != nullptr || m_geometry == nullptr) return;
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  registry.buildKDOPTree(m_geometry);
  m_KDOPTree = registry.getKDOPTreeRef(m_geometry);
}

void GeometricPrimitive::buildOBBTree() {
  if (m_OBBTree != nullptr || m_geometry == nullptr) return;
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  registry.buildOBBTree(m_geometry);
  m_OBBTree = registry.getOBBTreeRef(m_geometry);
}

void GeometricPrimitive::buildOBB() {
  if (m_OBB != nullptr || m_geometry == nullptr) return;
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  registry.buildOBB(m_geometry);
  m_OBB = registry.getOBBRef(m_geometry);
}

void GeometricPrimitive::buildConnectivity() {
  if (m_connectivity != nullptr || m_geometry == nullptr) return;
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  registry.buildConnectivity(m_geometry);
  m_connectivity = registry.getConnectivityRef(m_geometry);
}

// The copy takes its references through its own build calls rather than by copying pointers,
// because its destructor will release them separately. The bounding box and centre are not copied
// here; precomputeCDinfo computes them for the new body.
Primitive* GeometricPrimitive::clone(RigidBody* body) const {
  auto* copy = new GeometricPrimitive(body, m_geometry, m_bodyToLocalTransform, m_mass, m_type);
  if (m_KDOPTree != nullptr) copy->buildKDOPTree();
  if (m_OBBTree != nullptr) copy->buildOBBTree();
  if (m_OBB != nullptr) copy->buildOBB();
  if (m_connectivity != nullptr) copy->buildConnectivity();
  copy->copyMassProperties(this);
  copy->m_userInfo = m_userInfo;
  copy->m_isPhantom = m_isPhantom;
  copy->m_collisionGroups = m_collisionGroups;
  return copy;
}

const Transform& GeometricPrimitive::getWorldToOBBTransform() const {
  const Transform& boxToMesh = m_OBB->m_BVToBodyTransform;
  // Comparing bits is stricter than comparing values: 0 and -0 differ and merely cost a
  // recomputation, while an unchanged NaN still matches.
  const auto sameBits = [](const Transform& a, const Transform& b) {
    return std::memcmp(a.m_element, b.m_element, sizeof a.m_element) == 0;
  };
  // The kept flag is tested first because the stored factors mean nothing before the first
  // computation. m_worldToBodyTransform is read as it stands, so callers refresh the world
  // transforms beforehand. The returned reference is to the cache, which a later call may
  // overwrite.
  if (!m_worldToOBBKept || !sameBits(m_worldToOBBFactors[0], boxToMesh) ||
      !sameBits(m_worldToOBBFactors[1], m_worldToBodyTransform)) {
    m_worldToOBB = boxToMesh.getInverse() * m_worldToBodyTransform;
    m_worldToOBBFactors[0] = boxToMesh;
    m_worldToOBBFactors[1] = m_worldToBodyTransform;
    m_worldToOBBKept = true;
  }
  return m_worldToOBB;
}

}  // namespace Phys
