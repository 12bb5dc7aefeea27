/*
 * Builds the base state of game objects: position and motion start at zero, orientation at zero
 * angles. A bounding box is found by going from the description id to the description, its first
 * geometry and that geometry's engine block; a missing link leaves the box untouched.
 */
#include "game/model/model_object.h"

#include "game/model/geometry.h"
#include "game/model/resource_storage.h"

namespace {
void zero(qmVector3d& v) {
  v = qmVector3d(0, 0, 0);
  v.pad = 0;
}
}  // namespace

CModelObject::CModelObject() : CModelObject(-1) {}

CModelObject::CModelObject(int id) : descriptionId(id) {
  zero(position);
  Q_SetupFromAngles(&qOrientation, 0.0f, 0.0f, 0.0f);
}

CBoundingModelObject::CBoundingModelObject(int id) : CModelObject(id) { setBoundingBox(id); }

void CBoundingModelObject::setBoundingBox(int id) {
  if (id == -1) return;
  CObjectDescription* d = CResourceStorage<CObjectDescription>::instance.get(id);
  if (d == nullptr || d->geometryIdList.empty()) return;
  CGeometry* g = CResourceStorage<CGeometry>::instance.get(d->geometryIdList.front());
  if (g == nullptr || g->geo == nullptr) return;
  getBounds()->setBoundingBox(const_cast<_bbox*>(ovEngineGetGeoBoundingBox(g->geo)));
}

// The default base constructors run here, so descriptionId is -1 and no box is looked up.
CDynamicObject::CDynamicObject() {
  zero(linearVelocity);
  zero(linearAcceleration);
  zero(angularVelocity);
  zero(angularAcceleration);
}

CDynamicObject::CDynamicObject(int id) : CBoundingModelObject(id) {
  zero(linearVelocity);
  zero(linearAcceleration);
  zero(angularVelocity);
  zero(angularAcceleration);
}

CObjectDescription::~CObjectDescription() {
  for (auto& list : textureIdList) list.clear();
  geometryIdList.clear();
  shadowGeometryIdList.clear();
  collisionIdList.clear();
  typeInfo = nullptr;
}
