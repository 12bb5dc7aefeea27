// Phys::InertialTensorComputer (see inertial_tensor.h).
#include "physics/collide/shapes/inertial_tensor.h"

#include <cmath>

#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/geometry.h"

namespace Phys {

// Finds the volume, centre of mass and inertia of a closed triangle mesh by reducing volume
// integrals to sums over faces and then over edges. computeInertialTensorM copies the mesh into a
// temporary POLYHEDRON, runs the nested volume, face and projection passes, and lets
// computeInertialTensor turn the totals into the results. The passes return nothing: each leaves
// its sums in the class statics for its caller to read, so they work only in this order.
int32_t InertialTensorComputer::A = 0;
int32_t InertialTensorComputer::B = 0;
int32_t InertialTensorComputer::C = 0;
float InertialTensorComputer::P1 = 0.0f, InertialTensorComputer::Pa = 0.0f, InertialTensorComputer::Pb = 0.0f,
      InertialTensorComputer::Paa = 0.0f, InertialTensorComputer::Pab = 0.0f, InertialTensorComputer::Pbb = 0.0f,
      InertialTensorComputer::Paaa = 0.0f, InertialTensorComputer::Paab = 0.0f, InertialTensorComputer::Pabb = 0.0f,
      InertialTensorComputer::Pbbb = 0.0f;
float InertialTensorComputer::Fa = 0.0f, InertialTensorComputer::Fb = 0.0f, InertialTensorComputer::Fc = 0.0f,
      InertialTensorComputer::Faa = 0.0f, InertialTensorComputer::Fbb = 0.0f, InertialTensorComputer::Fcc = 0.0f,
      InertialTensorComputer::Faaa = 0.0f, InertialTensorComputer::Fbbb = 0.0f, InertialTensorComputer::Fccc = 0.0f,
      InertialTensorComputer::Faab = 0.0f, InertialTensorComputer::Fbbc = 0.0f, InertialTensorComputer::Fcca = 0.0f;
float InertialTensorComputer::T0 = 0.0f;
float InertialTensorComputer::T1[3] = {0.0f, 0.0f, 0.0f};
float InertialTensorComputer::T2[3] = {0.0f, 0.0f, 0.0f};
float InertialTensorComputer::TP[3] = {0.0f, 0.0f, 0.0f};

namespace {
inline float sqr(float x) { return x * x; }
inline float cube(float x) { return x * x * x; }
}  // namespace

void InertialTensorComputer::computeInertialTensorM(const GeometricPrimitive& primitive, float mass,
                                                    Vector3& centreOfMass, Matrix3& inertia, float& volume) {
  POLYHEDRON p;
  readPolyhedron(primitive, &p);
  compVolumeIntegrals(&p);
  volume = T0;
  // Signed on purpose: with inward winding T0 and the other totals are all negative, so a negative
  // density cancels their sign and the inertia comes out the same.
  const float density = mass / T0;
  computeInertialTensor(p, mass, density, centreOfMass, inertia);
}

void InertialTensorComputer::readPolyhedron(const GeometricPrimitive& primitive, POLYHEDRON* p) {
  // Frees what an earlier read left, so a POLYHEDRON can be reused. With no geometry it stays
  // empty, with no faces to sum.
  p->release();
  const Geometry* g = primitive.m_geometry;
  if (g == nullptr) return;
  p->m_numVertices = g->m_vertex_count;
  p->m_vertices = new float[3 * static_cast<std::size_t>(g->m_vertex_count)];
  for (int i = 0; i < g->m_vertex_count; ++i) {
    const Vector3 v = primitive.getLocalVertex(i);
    p->m_vertices[3 * i + 0] = v.x;
    p->m_vertices[3 * i + 1] = v.y;
    p->m_vertices[3 * i + 2] = v.z;
  }

  p->m_numFaces = g->m_triangle_count;
  p->m_faces = new FACE[static_cast<std::size_t>(g->m_triangle_count)];
  for (int f = 0; f < g->m_triangle_count; ++f) {
    FACE& face = p->m_faces[f];
    face.m_numVertices = 3;
    face.m_polyhedron = p;
    face.m_vertexIndices = new int32_t[3];
    for (int k = 0; k < 3; ++k) face.m_vertexIndices[k] = g->m_triangles[f].m_verts[k];

    const float* p0 = &p->m_vertices[3 * face.m_vertexIndices[0]];
    const float* p1 = &p->m_vertices[3 * face.m_vertexIndices[1]];
    const float* p2 = &p->m_vertices[3 * face.m_vertexIndices[2]];
    const float d1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float d2[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    // Cross product of two successive edges, so its direction follows the winding and its length
    // is twice the area. For (0,0,0), (1,0,0), (0,1,0) it is (0,0,1), the side from which the
    // vertices run counter-clockwise.
    const float n[3] = {d1[1] * d2[2] - d2[1] * d1[2], d1[2] * d2[0] - d2[2] * d1[0], d1[0] * d2[1] - d2[0] * d1[1]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0f) {
      // Only a zero-area face is skipped; a face whose plane passes through
      // the origin also has offset 0 and must still count.
      face.m_degenerate = 1;
      face.m_offset = 0.0f;
      continue;
    }
    for (int k = 0; k < 3; ++k) face.m_normal[k] = n[k] / len;
    // Any vertex of the face would serve, as all three lie on the plane. A face at z = 2 with
    // normal (0,0,1) gets offset -2.
    face.m_offset = -(face.m_normal[0] * p0[0] + face.m_normal[1] * p0[1] + face.m_normal[2] * p0[2]);
  }
}

void InertialTensorComputer::compProjectionIntegrals(FACE* f) {
  // The sums are statics still holding the previous face's values, so they must be cleared for
  // each face.
  P1 = Pa = Pb = Paa = Pab = Pbb = Paaa = Paab = Pabb = Pbbb = 0.0f;
  const float* verts = f->m_polyhedron->m_vertices;
  for (int i = 0; i < f->m_numVertices; ++i) {
    const float* v0 = &verts[3 * f->m_vertexIndices[i]];
    // The modulo joins the last vertex back to the first; Green's theorem needs a closed loop.
    const float* v1 = &verts[3 * f->m_vertexIndices[(i + 1) % f->m_numVertices]];
    // Reading only coordinates A and B projects the face onto that plane; C is recovered later
    // from the plane equation.
    const float a0 = v0[A], b0 = v0[B];
    const float a1 = v1[A], b1 = v1[B];
    const float da = a1 - a0, db = b1 - b0;
    const float a0_2 = a0 * a0, a0_3 = a0_2 * a0, a0_4 = a0_3 * a0;
    const float b0_2 = b0 * b0, b0_3 = b0_2 * b0, b0_4 = b0_3 * b0;
    const float a1_2 = a1 * a1, a1_3 = a1_2 * a1;
    const float b1_2 = b1 * b1, b1_3 = b1_2 * b1;

    // Each line builds on the one before to sum the products of powers of a0 and a1. With a0 = 1
    // and a1 = 2, C1 is 3, Ca is 2 * 3 + 1 = 7, Caa is 15 and Caaa is 31. Nothing is divided by da
    // or db, so edges parallel to an axis need no special case.
    const float C1 = a1 + a0;
    const float Ca = a1 * C1 + a0_2;
    const float Caa = a1 * Ca + a0_3;
    const float Caaa = a1 * Caa + a0_4;
    const float Cb = b1 * (b1 + b0) + b0_2;
    const float Cbb = b1 * Cb + b0_3;
    const float Cbbb = b1 * Cbb + b0_4;
    const float Cab = 3.0f * a1_2 + 2.0f * a1 * a0 + a0_2;
    const float Kab = a1_2 + 2.0f * a1 * a0 + 3.0f * a0_2;
    const float Caab = a0 * Cab + 4.0f * a1_3;
    const float Kaab = a1 * Kab + 4.0f * a0_3;
    const float Cabb = 4.0f * b1_3 + 3.0f * b1_2 * b0 + 2.0f * b1 * b0_2 + b0_3;
    const float Kabb = b1_3 + 2.0f * b1_2 * b0 + 3.0f * b1 * b0_2 + 4.0f * b0_3;

    // Sums weighted by db run around the loop in the positive sense and those weighted by da in
    // the negative, hence the negative divisors below. For the triangle (0,0), (1,0), (0,1) only
    // the middle edge adds to P1, giving 1 / 2, its area.
    P1 += db * C1;
    Pa += db * Ca;
    Paa += db * Caa;
    Paaa += db * Caaa;
    Pb += da * Cb;
    Pbb += da * Cbb;
    Pbbb += da * Cbbb;
    Pab += db * (b1 * Cab + b0 * Kab);
    Paab += db * (b1 * Caab + b0 * Kaab);
    Pabb += da * (a1 * Cabb + a0 * Kabb);
  }
  P1 /= 2.0f;
  Pa /= 6.0f;
  Paa /= 12.0f;
  Paaa /= 20.0f;
  Pb /= -6.0f;
  Pbb /= -12.0f;
  Pbbb /= -20.0f;
  Pab /= 24.0f;
  Paab /= 60.0f;
  Pabb /= -60.0f;
}

void InertialTensorComputer::compFaceIntegrals(FACE* f) {
  compProjectionIntegrals(f);
  const float* n = f->m_normal;
  const float w = f->m_offset;
  // compVolumeIntegrals picks C as a largest component of a unit normal, so |n[C]| is at least
  // about 0.577 and k1 stays below about 1.74 in size. The sign is kept: a face seen from behind
  // projects with negative area, and a negative k1 turns it back.
  const float k1 = 1.0f / n[C];
  const float k2 = k1 * k1;
  const float k3 = k2 * k1;
  const float k4 = k3 * k1;

  Fa = k1 * Pa;
  Fb = k1 * Pb;
  // On the plane c = -(n[A] * a + n[B] * b + w) / n[C]; the integrals containing c substitute this
  // and expand the powers. For a face at z = 2 with normal (0,0,1), w = -2 and P1 = 0.5, Fc is 1,
  // the height times the area.
  Fc = -k2 * (n[A] * Pa + n[B] * Pb + w * P1);

  Faa = k1 * Paa;
  Fbb = k1 * Pbb;
  Fcc = k3 *
        (sqr(n[A]) * Paa + 2.0f * n[A] * n[B] * Pab + sqr(n[B]) * Pbb + w * (2.0f * (n[A] * Pa + n[B] * Pb) + w * P1));

  Faaa = k1 * Paaa;
  Fbbb = k1 * Pbbb;
  Fccc = -k4 * (cube(n[A]) * Paaa + 3.0f * sqr(n[A]) * n[B] * Paab + 3.0f * n[A] * sqr(n[B]) * Pabb +
                cube(n[B]) * Pbbb + 3.0f * w * (sqr(n[A]) * Paa + 2.0f * n[A] * n[B] * Pab + sqr(n[B]) * Pbb) +
                w * w * (3.0f * (n[A] * Pa + n[B] * Pb) + w * P1));

  Faab = k1 * Paab;
  Fbbc = -k2 * (n[A] * Pabb + n[B] * Pbbb + w * Pbb);
  Fcca = k3 * (sqr(n[A]) * Paaa + 2.0f * n[A] * n[B] * Paab + sqr(n[B]) * Pabb +
               w * (2.0f * (n[A] * Paa + n[B] * Pab) + w * Pa));
}

void InertialTensorComputer::compVolumeIntegrals(POLYHEDRON* p) {
  T0 = 0.0f;
  for (int i = 0; i < 3; ++i) T1[i] = T2[i] = TP[i] = 0.0f;

  for (int i = 0; i < p->m_numFaces; ++i) {
    FACE* f = &p->m_faces[i];
    // A degenerate face has a zero normal, so dividing by n[C] would make every total non-finite.
    if (f->m_degenerate != 0) continue;
    const float* n = f->m_normal;
    const float nx = std::fabs(n[0]), ny = std::fabs(n[1]), nz = std::fabs(n[2]);
    if (nx > ny && nx > nz)
      C = 0;
    else
      C = ny > nz ? 1 : 2;
    // A, B, C stay in cyclic order so the projection keeps its handedness: C = 1 gives A = 2 and B
    // = 0.
    A = (C + 1) % 3;
    B = (A + 1) % 3;

    compFaceIntegrals(f);

    // The volume needs the integral of x alone, and x may be in any of the three slots for this
    // face.
    T0 += n[0] * (A == 0 ? Fa : (B == 0 ? Fb : Fc));
    // Indexing by axis, not by slot, lets faces with different projections add into the same
    // totals. TP[0] gathers xy, TP[1] yz and TP[2] zx.
    T1[A] += n[A] * Faa;
    T1[B] += n[B] * Fbb;
    T1[C] += n[C] * Fcc;
    T2[A] += n[A] * Faaa;
    T2[B] += n[B] * Fbbb;
    T2[C] += n[C] * Fccc;
    TP[A] += n[A] * Faab;
    TP[B] += n[B] * Fbbc;
    TP[C] += n[C] * Fcca;
  }
  for (int i = 0; i < 3; ++i) {
    // The divergence theorem raises the power by one: the integral of x over the volume is half
    // that of n.x * x^2 over the surface, and x^2 needs a third of x^3.
    T1[i] /= 2.0f;
    T2[i] /= 3.0f;
    TP[i] /= 2.0f;
  }
}

void InertialTensorComputer::computeInertialTensor(POLYHEDRON&, float mass, float density, Vector3& r, Matrix3& J) {
  r = Vector3(T1[0] / T0, T1[1] / T0, T1[2] / T0);

  J = Matrix3_Zero;
  // These are moments and products about the frame's origin; the off-diagonal terms are the
  // negated products.
  J(0, 0) = density * (T2[1] + T2[2]);
  J(1, 1) = density * (T2[2] + T2[0]);
  J(2, 2) = density * (T2[0] + T2[1]);
  J(0, 1) = J(1, 0) = -density * TP[0];
  J(1, 2) = J(2, 1) = -density * TP[1];
  J(2, 0) = J(0, 2) = -density * TP[2];

  // The parallel axis theorem moves the inertia to the centre of mass. With mass 2 and r =
  // (3,0,0), J(1,1) and J(2,2) each lose 18 and J(0,0) is unchanged.
  J(0, 0) -= mass * (r.y * r.y + r.z * r.z);
  J(1, 1) -= mass * (r.z * r.z + r.x * r.x);
  J(2, 2) -= mass * (r.x * r.x + r.y * r.y);
  J(0, 1) = J(1, 0) = J(0, 1) + mass * r.x * r.y;
  J(1, 2) = J(2, 1) = J(1, 2) + mass * r.y * r.z;
  J(2, 0) = J(0, 2) = J(2, 0) + mass * r.z * r.x;
}

}  // namespace Phys
