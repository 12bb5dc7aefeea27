#include "game/render/racer_views.h"

#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/model.h"

namespace {

// The rider's body (body frame: x right, y up the spine, z forward; world
// units), as a skeleton would give it: the waist is the crash body's origin
// (its box is centred there), the head 70 above it, the left foot 85 below,
// 20 to the left and 10 ahead. The offsets are waist minus the point.
const qmVector3d kWaistOffset(0.0f, 0.0f, 0.0f);
const qmVector3d kHeadOffset(0.0f, -70.0f, 0.0f);
const qmVector3d kLeftFootOffset(20.0f, 85.0f, -10.0f);

// A seated rider's waist above the bike's origin, along the bike's up.
constexpr float kSeatHeight = 90.0f;

CModelObject* modelObject(int id) { return CModel::modelPtr != nullptr ? CModel::modelPtr->getObject(id) : nullptr; }

}  // namespace

CRiderView::CRiderView(int rider, int description, int racer, int kind, int flags, void* commonMaster)
    : CMotionView(rider, description, racer, kind, static_cast<unsigned int>(flags), commonMaster),
      racer(racer),
      kind(kind),
      flags(flags),
      commonMaster(commonMaster) {
  if (auto* body = dynamic_cast<CRiderModel*>(modelObject(rider))) {
    body->waistOffset = kWaistOffset;
    body->headOffset = kHeadOffset;
    body->LFootOffset = kLeftFootOffset;
  }
}

void CRiderView::update(C3DView*, float) {
  auto* body = dynamic_cast<CRiderModel*>(modelObject(modelObjectId));
  if (body == nullptr || body->riderState != 0) return;  // thrown off: the crash body moves itself
  auto* bike = dynamic_cast<PhysBike*>(modelObject(body->bikeId));
  if (bike == nullptr) return;
  body->position = bike->position + bike->upDir * kSeatHeight;
  body->qOrientation = bike->qOrientation;
}
