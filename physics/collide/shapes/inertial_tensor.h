// Phys::InertialTensorComputer: exact volume, centre of mass and inertia of a
// closed triangle mesh of uniform density (Mirtich's polyhedral mass
// properties: volume integrals reduced to face integrals by the divergence
// theorem, face integrals to sums over projected edges by Green's theorem).
//
// The mesh is read from a geometric primitive in the rigid body's frame
// ("local": each vertex through the primitive's placement), so the centre of
// mass (m) and the inertia about it (kg m^2, rigid body axes) come out in
// that frame; the volume is m^3. Triangles must be wound counter-clockwise
// seen from outside; a mesh wound inward gives a negative volume with the same
// centre and inertia. Zero-area faces (|N| = 0) are flagged degenerate and
// skipped; every other face counts, including faces whose plane passes
// through the frame's origin. A mesh enclosing no volume gives non-finite
// outputs, which the caller replaces. Single precision; the working values
// are class-wide statics, so it is not re-entrant (one thread only).
#pragma once

#include <cstdint>

#include "physics/math/matrix3.h"
#include "physics/math/vector3.h"

namespace Phys {

class GeometricPrimitive;
struct POLYHEDRON;

struct FACE {
  FACE() = default;
  ~FACE() { delete[] m_vertexIndices; }
  FACE(const FACE&) = delete;
  FACE& operator=(const FACE&) = delete;

  int32_t m_numVertices = 0;
  float m_normal[3] = {0.0f, 0.0f, 0.0f};  // unit, outward
  float m_offset = 0.0f;                   // w: normal . p + w = 0 on the face's plane
  int32_t* m_vertexIndices = nullptr;      // owned
  POLYHEDRON* m_polyhedron = nullptr;
  uint8_t m_degenerate = 0;  // zero area: no normal, no contribution
};

struct POLYHEDRON {
  POLYHEDRON() = default;
  ~POLYHEDRON() { release(); }
  POLYHEDRON(const POLYHEDRON&) = delete;
  POLYHEDRON& operator=(const POLYHEDRON&) = delete;
  void release() {
    delete[] m_vertices;
    delete[] m_faces;
    m_vertices = nullptr;
    m_faces = nullptr;
    m_numVertices = 0;
    m_numFaces = 0;
  }

  int32_t m_numVertices = 0;
  int32_t m_numFaces = 0;
  float* m_vertices = nullptr;  // owned, x y z per vertex, rigid body frame
  FACE* m_faces = nullptr;      // owned
};

class InertialTensorComputer {
 public:
  // Centre of mass, inertia about it for the given mass, and volume of the
  // primitive's closed mesh, all in the rigid body's frame.
  static void computeInertialTensorM(const GeometricPrimitive& primitive, float mass, Vector3& centreOfMass,
                                     Matrix3& inertia, float& volume);

  static void readPolyhedron(const GeometricPrimitive& primitive, POLYHEDRON* p);
  static void compVolumeIntegrals(POLYHEDRON* p);
  static void compFaceIntegrals(FACE* f);
  static void compProjectionIntegrals(FACE* f);
  static void computeInertialTensor(POLYHEDRON& p, float mass, float density, Vector3& centreOfMass, Matrix3& inertia);

  // Working values of the last computation.
  static int32_t A, B, C;
  static float P1, Pa, Pb, Paa, Pab, Pbb, Paaa, Paab, Pabb, Pbbb;
  static float Fa, Fb, Fc, Faa, Fbb, Fcc, Faaa, Fbbb, Fccc, Faab, Fbbc, Fcca;
  static float T0, T1[3], T2[3], TP[3];
};

}  // namespace Phys
