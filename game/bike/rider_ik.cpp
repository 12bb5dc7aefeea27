#include "game/bike/rider_ik.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/anim_pose.h"
#include "engine/base/quaternion.h"

namespace IK {
qmVector3d DogNPony{0, 100, 100};
qmVector3d MoveTheDog{0, 0, 0};
}  // namespace IK

namespace {

constexpr float kCloseEnough = 0.64000005f;  // squared: within 0.8 of the target
constexpr int kMaxIterations = 10;

qmVector3d vec(const _vector3d& v) { return qmVector3d(v.x, v.y, v.z); }

float lengthOf(qmVector3d v) {
  float len = 0.0f;
  qmMath::qmMathVectorLength(&len, &v);
  return len;
}

// A unit direction square to `a` (which has length): a crossed with the
// coordinate axis it is least along.
qmVector3d squareTo(const qmVector3d& a) {
  qmVector3d n = a;
  qmMath::qmMathVectorNormalize(&n);
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  const qmVector3d e = ax <= ay && ax <= az ? qmVector3d(1, 0, 0)
                       : ay <= az           ? qmVector3d(0, 1, 0)
                                            : qmVector3d(0, 0, 1);
  qmVector3d axis(n.y * e.z - n.z * e.y, n.z * e.x - n.x * e.z, n.x * e.y - n.y * e.x);
  qmMath::qmMathVectorNormalize(&axis);
  return axis;
}

// The rotation that turns direction a onto direction b; false (q untouched)
// when either has no length. Opposite directions turn half round about an
// axis square to a, never the zero quaternion.
bool rotationBetween(const qmVector3d& a, const qmVector3d& b, qmQuaternion* q) {
  if (lengthOf(a) == 0.0f || lengthOf(b) == 0.0f) return false;
  qmQuaternion::setupFromVectors(q, a, b);
  if (Q_Length(q) > 0.5f) return true;
  const qmVector3d axis = squareTo(a);
  q->S = 0.0f;
  q->Axis.x = axis.x;
  q->Axis.y = axis.y;
  q->Axis.z = axis.z;
  return true;
}

qmVector3d rotated(const qmQuaternion& q, const qmVector3d& v) {
  _vector3d out;
  Q_TransformVect(&q, &out, &v);
  return vec(out);
}

// Turns `v` as the rotation from a onto b would; v unchanged when there is none.
qmVector3d turn(const qmVector3d& a, const qmVector3d& b, const qmVector3d& v) {
  qmQuaternion q;
  return rotationBetween(a, b, &q) ? rotated(q, v) : v;
}

qmVector3d position(const _matrix4& m) {
  _vector3d p;
  M4_GetTranslation(&m, &p);
  return vec(p);
}

// local = world x parent^-1 (row vectors), its rotation into `angle`.
void writeLocal(const _matrix4& world, const _matrix4& parent, _quaternion* angle) {
  _matrix4 inverse, local;
  if (M4_Invert(&inverse, &parent) != 0) return;
  ovMathMatrixMultiply(&local, &inverse, &world);
  Q_SetupFromMatrix(angle, &local);
  Q_Normalize(angle);
}

// A world matrix turning `from` (a bone's offset) onto `to`, placed at `at`;
// false when either direction has no length.
bool jointMatrix(const _vector3d& from, const qmVector3d& to, const qmVector3d& at, _matrix4* m) {
  qmQuaternion q;
  if (!rotationBetween(vec(from), to, &q)) return false;
  Q_SetupMatrix(&q, m);
  M4_SetTranslation(m, &at);
  return true;
}

// Places the elbow B (upper length a from A) and the end C (lower length b
// from B) so that C reaches T, keeping the side B bends to. Nothing changes
// when T is at A.
void bendOnto(const qmVector3d& A, float a, float b, const qmVector3d& T, qmVector3d* B, qmVector3d* C) {
  const float d = lengthOf(T - A);
  if (!(d > 0.0f) || !(a > 0.0f)) return;
  qmVector3d along = T - A;
  qmMath::qmMathVectorNormalize(&along);
  const qmVector3d upper = *B - A;
  qmVector3d side = upper - along * (upper * along);
  // Straight along the line: any square direction will do.
  if (lengthOf(side) < 1e-4f * a) side = squareTo(along);
  qmMath::qmMathVectorNormalize(&side);
  const float cosine = std::clamp((a * a + d * d - b * b) / (2.0f * a * d), -1.0f, 1.0f);
  const float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
  *B = A + (along * cosine + side * sine) * a;
  qmVector3d lower = T - *B;
  if (lengthOf(lower) > 0.0f) {
    qmMath::qmMathVectorNormalize(&lower);
    *C = *B + lower * b;
  }
}

}  // namespace

namespace {
int setup(_ikProcess* p, unsigned type, uint32_t limb) {
  p->type = static_cast<int32_t>(type);
  p->limb = limb;
  p->currentPercent = 0.0f;
  p->percent = 1.0f;
  p->flags = 0;
  if (type == IK_TYPE_LIMB_TO_TARGETPOS) p->getTargetFunc = IK_GetStandardScaleTarget;
  return 1;
}
}  // namespace

int IK_SetupLeftFoot(_ikProcess* p, unsigned type) { return setup(p, type, kIKLeftFoot); }
int IK_SetupLeftHand(_ikProcess* p, unsigned type) { return setup(p, type, kIKLeftHand); }
int IK_SetupRightFoot(_ikProcess* p, unsigned type) { return setup(p, type, kIKRightFoot); }
int IK_SetupRightHand(_ikProcess* p, unsigned type) {
  IK::DogNPony = qmVector3d(0, 100, 100);
  IK::MoveTheDog = qmVector3d(0, 0, 0);
  return setup(p, type, kIKRightHand);
}

void IK_SetFlag(_ikProcess* p, unsigned short flag) { p->flags |= flag; }

void IK_GetStandardScaleTarget(void* riderView, void* process, qmVector3d* out) {
  const auto* view = static_cast<const IKRiderPose*>(riderView);
  const auto* p = static_cast<const _ikProcess*>(process);
  _vector3d at;
  ovAnimGetBonePositionFast(&at, view != nullptr ? view->bonePalette : nullptr,
                            view != nullptr ? view->skeleton : nullptr, static_cast<int>(p->limb));
  *out = vec(at);
}

void IK_ServiceProcess(IKRiderPose* view, _ikProcess* process) { IK_CalculateIKVector(view, process); }

void IK_CalculateIKVector(IKRiderPose* view, _ikProcess* process) {
  if (view == nullptr || process == nullptr || view->skeleton == nullptr || view->bonePalette == nullptr ||
      view->angleArray == nullptr || view->skeleton->boneArray == nullptr) {
    std::printf("IK: no skeleton to work on\n");
    return;
  }
  const _skeleton& skel = *view->skeleton;
  const uint32_t l = process->limb & 0xFFFFu;
  // Each joint's parent must come before it: end, elbow, shoulder, and the shoulder's parent.
  if (l >= skel.boneCount) {
    std::printf("IK: limb %u is not in the skeleton\n", l);
    return;
  }
  const uint32_t p1 = skel.boneArray[l].parentID;
  const uint32_t p2 = p1 < l ? skel.boneArray[p1].parentID : l;
  const uint32_t p3 = p2 < p1 ? skel.boneArray[p2].parentID : p2;
  if (!(p1 < l && p2 < p1 && p3 < p2)) {
    std::printf("IK: limb %u has no two-bone chain under a parent\n", l);
    return;
  }
  _matrix4* palette = view->bonePalette;
  // 1.
  const qmVector3d A = position(palette[p2]);
  qmVector3d B = position(palette[p1]);
  qmVector3d C = position(palette[l]);
  const qmVector3d T = process->target;
  const float a = lengthOf(A - B), b = lengthOf(B - C);
  if (lengthOf(A - T) > a + b) {
    // 2. Out of reach: straighten along the line to the target.
    qmQuaternion q;
    if (rotationBetween(B - A, T - A, &q)) {
      B = A + rotated(q, B - A);
      C = A + rotated(q, C - A);
    }
    C = B + turn(C - B, T - B, C - B);
  } else {
    // 3. Within reach: elbow, then shoulder, until within 0.8.
    bool close = false;
    for (int i = 0; i < kMaxIterations && !close; ++i) {
      const qmVector3d lower = turn(C - B, T - B, C - B);
      C = B + lower;
      B = A + turn(C - A, T - A, B - A);
      C = B + lower;
      const qmVector3d miss = C - T;
      close = miss * miss <= kCloseEnough;
    }
    // A nearly straight limb closes in slowly (a (2, 1, 3) move of the body
    // left the hands 2.5 short after ten passes): the elbow goes where the
    // two lengths meet the target, in the plane the limb bends in now.
    if (!close) bendOnto(A, a, b, T, &B, &C);
  }
  // 4. Back into local rotations.
  const _matrix4 endWorld = palette[l];
  _matrix4 shoulder, elbow;
  if (jointMatrix(skel.boneArray[p1].parentToBone, B - A, A, &shoulder)) {
    writeLocal(shoulder, palette[p3], &view->angleArray->angles[p2]);
  } else {
    shoulder = palette[p2];
  }
  if (jointMatrix(skel.boneArray[l].parentToBone, C - B, B, &elbow)) {
    writeLocal(elbow, shoulder, &view->angleArray->angles[p1]);
  } else {
    elbow = palette[p1];
  }
  writeLocal(endWorld, elbow, &view->angleArray->angles[l]);
}
