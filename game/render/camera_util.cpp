/*
 * Helpers for the race view: one eases a camera's move along a direction, one runs the first
 * view's camera object, and two draw debug lines. drawDebugRigidBody turns each mesh triangle into
 * three drawLine calls, and drawLine sets up its render state anew for each line.
 */
#include "game/render/camera_util.h"

#include <cmath>

#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/view.h"
#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/render/camera.h"
#include "game/render/view_3d.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/dynamics/rigid_body.h"

// The step grows with both the smoothed ratio and the offset itself, and its sign comes from the
// ratio. With limit 100, offset 50 and a fresh ring of 4, feed gives 0.5 / 4 = 0.125, so the
// result is dir * 6.25.
qmVector3d CCamera::ApplyTens(qmVector3d dir, float limit, CLowFilter& filter, float offset) {
  float ratio = offset / limit;
  if (offset > 0.0f) {
    ratio = std::fmin(ratio, 1.0f);
  } else {
    ratio = std::fmax(ratio, -1.0f);
  }
  if (!(ratio == ratio)) ratio = 0.0f;  // a zero limit with a zero offset
  const float average = filter.feed(ratio);
  float a = average;
  // An average larger than the raw ratio would carry the move too far, so the filter is reset to
  // the ratio: motion builds up gradually but eases off at once.
  if (std::fabs(ratio) < std::fabs(average)) {
    filter.stabilize(ratio);
    a = ratio;
  }
  return dir * (a * std::fabs(offset));
}

void CUtil::UpdateCamera(float time) {
  if (CModel::modelPtr == nullptr || CQmGame::view == nullptr || CQmGame::numOfHumanRacers == 0) return;
  C3DView* first = CQmGame::view[0];
  if (first == nullptr) return;
  if (CModelObject* camera = CModel::modelPtr->getObject(first->_cameraID)) camera->update(time);
}

void CUtil::drawDebugRigidBody(Phys::RigidBody* body, _ov_view* view, int r, int g, int b) {
  if (body == nullptr) return;
  for (Phys::Primitive* primitive : body->m_primitives) {
    if (primitive == nullptr) continue;
    // The type test has to come before the cast below, which checks nothing itself.
    if (primitive->m_type != Phys::CD_GEOMETRIC && primitive->m_type != Phys::CD_CXGEOMETRIC) continue;
    auto* mesh = static_cast<Phys::GeometricPrimitive*>(primitive);
    if (mesh->m_geometry == nullptr) continue;
    for (int t = 0; t < mesh->m_geometry->m_triangle_count; ++t) {
      _vector3d v[3];
      for (unsigned char k = 0; k < 3; ++k) {
        const Phys::Vector3 w = mesh->getWorldFaceVertex(t, k);
        v[k] = {w.x * 100.0f, w.y * 100.0f, w.z * 100.0f};
      }
      drawLine(view, &v[0], &v[1], r, g, b);
      drawLine(view, &v[1], &v[2], r, g, b);
      drawLine(view, &v[2], &v[0], r, g, b);
    }
  }
}

void CUtil::drawLine(_ov_view* view, _vector3d* p, _vector3d* q, int r, int g, int b) {
  if (p == nullptr || q == nullptr) return;
  ovRenderContextDisable(kOvRenderTexture);
  ovRenderContextEnable(kOvRenderAlpha);
  // The end points are already in world space, hence the identity.
  _matrix4 identity;
  M4_Identity(&identity);
  ovEngineSetLocalToWorld(&identity);
  ovDisplayActivateView(view);
  _ov_line line{};
  const auto end = [&](_ov_vertex& v, const _vector3d& at) {
    v.x = at.x;
    v.y = at.y;
    v.z = at.z;
    v.w = 1.0f;
    v.r = static_cast<uint32_t>(r);
    v.g = static_cast<uint32_t>(g);
    v.b = static_cast<uint32_t>(b);
    v.a = 255;
  };
  end(line.v1, *q);
  end(line.v2, *p);
  ovPrimDrawLine(&line);
}
