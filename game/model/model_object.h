// The base classes of every game object and the per-type object description.
//
// CModelObject: a position and orientation (game units, y down) and the id of
// its object description. CBoundingModelObject adds a bounding box, taken from
// the first geometry of its description. CDynamicObject adds motion and is
// what packets and collision events reach (doAction, the two handlers; the
// pointer given to a handler is the other object of the contact, possibly
// null). CObjectSystem groups sub-objects (the particle systems).
// The model (model.h) owns every object in its table.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/bounding_box.h"
#include "game/model/game_math.h"
#include "game/model/object_info.h"
#include "game/model/packet.h"

namespace Phys {
class CollisionEvent;
class PhantomPenetrationEvent;
}  // namespace Phys

class CModelObject {
 public:
  CModelObject();
  explicit CModelObject(int descriptionId);
  virtual ~CModelObject() = default;
  virtual CBoundingBox* getBounds() { return nullptr; }
  virtual void update(float) {}
  virtual void cleanup() {}

  qmVector3d position;
  int32_t descriptionId;
  qmQuaternion qOrientation;
};

class CBoundingModelObject : public CModelObject {
 public:
  CBoundingModelObject() = default;
  explicit CBoundingModelObject(int descriptionId);
  CBoundingBox* getBounds() override { return &bBox; }
  // The box of the first geometry of description `id` (the id is not stored);
  // nothing for -1, for an id outside its store or a description without geometry.
  void setBoundingBox(int id);

  CBoundingBox bBox;
};

class CDynamicObject : public CBoundingModelObject {
 public:
  CDynamicObject();
  explicit CDynamicObject(int descriptionId);
  virtual void doAction(const CPacket& packet, float dt) = 0;
  virtual void collisionHandler(CModelObject*, const Phys::CollisionEvent&) {}
  // Flag 0 when the overlap starts, 1 when it ends.
  virtual void phantomCollisionHandler(CModelObject*, const Phys::PhantomPenetrationEvent&) {}

  qmVector3d linearVelocity;
  qmVector3d linearAcceleration;
  qmVector3d angularVelocity;
  qmVector3d angularAcceleration;
};

class CObjectConnection : public CDynamicObject {
 public:
  CDynamicObject* connectedChildren[2] = {nullptr, nullptr};
  qmVector3d connectionPoints[2];
};

class CObjectSystem : public CDynamicObject {
 public:
  CObjectSystem() = default;
  virtual void Update(float) {}

  std::vector<CDynamicObject*> objects;  // not owned
  std::vector<CObjectConnection> connections;
};

class CObjectDescription {
 public:
  CObjectDescription() = default;
  virtual ~CObjectDescription();

  std::vector<int32_t> textureIdList[5];
  std::vector<int32_t> geometryIdList;  // one per level of detail
  std::vector<int32_t> shadowGeometryIdList;
  std::vector<int32_t> collisionIdList;  // -1: no collision mesh
  _Info* typeInfo = nullptr;             // not owned
  int32_t numUniqueGeometry = 0;
};
