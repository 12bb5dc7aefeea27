#include "game/render/view_3d.h"

#include <algorithm>
#include <limits>

#include "engine/base/device_table.h"
#include "engine/base/quaternion.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/engine_state.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/view_matrices.h"
#include "game/model/bounding_box.h"
#include "game/model/geometry.h"
#include "game/model/resource_storage.h"
#include "game/world/world_model.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/render/camera.h"

CRecycleBin<C3DView>* C3DView::_recycleBin = nullptr;
C3DView* C3DView::firstLive_ = nullptr;

// Until the race's world set-up sets them: the outdoor track's distances (90, 180 and 320 hundred units).
uint32_t C3DViewObject::objectLod1DepthSquared = 90 * 90;
uint32_t C3DViewObject::objectLod2DepthSquared = 180 * 180;
uint32_t C3DViewObject::objectFarClipDepthSquared = 320 * 320;

namespace {

constexpr uint16_t kScreenWidth = 640;
constexpr uint16_t kScreenHeight = 448;
constexpr float kBackDepth = 0.9999989867f;
constexpr float kFrontDepth = 0.001f;

}  // namespace

C3DView::C3DView(uint32_t viewNum, uint32_t numViews) {
  _cameraID = -1;
  deleteObjectFlag = 0;
  // No views at all would divide the screen by zero: one band then.
  const uint32_t bands = numViews == 0 ? 1 : numViews;
  const uint32_t height = kScreenHeight / bands;
  const auto top = static_cast<uint16_t>(viewNum * height);
  const auto h = static_cast<uint16_t>(height);
  ovDisplayCreateView3D(&_view3d, 0, top, kScreenWidth, h, bands > 1 ? 0x11 : 0x01, 1.0f, 131072.0f);
  ovDisplayCreateView2D(&_backView2d, 0, top, kScreenWidth, h, 0x01, kBackDepth);
  ovDisplayCreateView2D(&_view2d, 0, top, kScreenWidth, h, 0x01, kFrontDepth);
  this->viewNum = static_cast<int32_t>(viewNum);
  ovDisplaySetActiveView(&_view3d);
  if (_recycleBin == nullptr) _recycleBin = new CRecycleBin<C3DView>();
  nextLive_ = firstLive_;
  if (firstLive_ != nullptr) firstLive_->prevLive_ = this;
  firstLive_ = this;
}

C3DView::~C3DView() {
  x_printf("C3DView Destructor\n");
  if (prevLive_ != nullptr) prevLive_->nextLive_ = nextLive_;
  if (nextLive_ != nullptr) nextLive_->prevLive_ = prevLive_;
  if (firstLive_ == this) firstLive_ = nextLive_;
  if (_recycleBin != nullptr) {
    // The bin deletes every view object of every view; the views still alive
    // keep empty lists, so that nothing freed is walked.
    for (C3DView* other = firstLive_; other != nullptr; other = other->nextLive_) other->_objects.clear();
    delete _recycleBin;
    _recycleBin = nullptr;
  }
  // The engine must not keep drawing into a view that is gone.
  if (ovDisplayActiveView == &_view3d || ovDisplayActiveView == &_view2d || ovDisplayActiveView == &_backView2d)
    ovDisplayActiveView = nullptr;
}

void C3DView::setNearPlane(float distance) {
  _view3d.nearPlane = distance;
  ovEngineSetNearPlane(distance);
}

void C3DView::setFarPlane(float distance) {
  _view3d.farPlane = distance;
  ovEngineSetFarPlane(distance);
}

void C3DView::render() {
  if (CModel::modelPtr != nullptr) {
    if (auto* camera = dynamic_cast<CCamera*>(CModel::modelPtr->getObject(_cameraID))) camera->setupCamera(this);
  }
  if (!ovDrawTagsOn()) {
    CView<C3DView>::render();
    return;
  }
  // The inherited walk, each drawing named by the object's place in this band's list.
  for (std::size_t i = 0; i < _objects.size(); ++i) {
    CViewObject<C3DView>* o = _objects[i];
    if (o == nullptr) {
      x_printf("object not found (object_id=%d)\n", static_cast<int>(i));
      continue;
    }
    ovDrawTagSet(viewObjectDrawTag(static_cast<uint32_t>(viewNum), static_cast<uint32_t>(i)));
    o->render(this);
    ovDrawTagSet(0);
  }
}

void C3DView::update(float dt) {
  CView<C3DView>::update(dt);
  // A view object removed during the walk left an empty entry; drop it so
  // that later walks neither visit nor report it.
  _objects.erase(std::remove(_objects.begin(), _objects.end(), nullptr), _objects.end());
}

C3DViewObject::C3DViewObject() {
  textureId = -1;
  descriptionId = -1;
  modelObjectId = -1;
}

C3DViewObject::C3DViewObject(int modelObject, int description) : CViewObject<C3DView>(modelObject, description) {
  textureId = -1;
}

bool C3DViewObject::placeForDrawing(C3DView* view, CModelObject*& object, CObjectDescription*& description) {
  if (view == nullptr || CModel::modelPtr == nullptr) return false;
  object = CModel::modelPtr->getObject(modelObjectId);
  description = descriptionResource != nullptr ? descriptionResource->get(descriptionId) : nullptr;
  if (object == nullptr || description == nullptr) return false;
  // Alpha above 100 passes (failing pixels keep both buffers), depth greater or equal.
  ovSetDefaultTestEnv1(1, 6, 100, 0, 0, 0, 1, 2);
  ovSetDefaultTestEnv2(1, 6, 100, 0, 0, 0, 1, 2);
  _matrix4 m;
  Q_SetupMatrix(&object->qOrientation, &m);
  const _vector3d at = {object->position.x, object->position.y, object->position.z};
  M4_SetTranslation(&m, &at);
  ovEngineSetLocalToWorld(&m);
  return true;
}

CGeometry* C3DViewObject::geometryForLevel(C3DView* view, CObjectDescription* description) {
  if (clipType == CLIP_TYPE_TRICLIP) {
    ovDisplaySetMode(0x80000);
  } else if (clipType == CLIP_TYPE_OBJECTCULL) {
    ovDisplaySetMode(0x40000);
  }
  const auto level = static_cast<uint32_t>(LOD);
  if (level >= description->geometryIdList.size() || geometryResource == nullptr) return nullptr;
  CGeometry* geometry = geometryResource->get(description->geometryIdList[level]);
  if (geometry == nullptr || geometry->geo == nullptr) return nullptr;
  ovDisplayActivateView(&view->_view3d);
  return geometry;
}

namespace {

// Draws `o`'s model object with its description's geometry at its level of
// detail; `selectLevel` runs between placing the object and choosing its mode.
template <typename Select>
void drawDescription(C3DViewObject& o, C3DView* view, Select selectLevel) {
  CModelObject* object = nullptr;
  CObjectDescription* description = nullptr;
  if (!o.placeForDrawing(view, object, description)) return;
  selectLevel(object);
  CGeometry* geometry = o.geometryForLevel(view, description);
  if (geometry == nullptr) return;
  const auto level = static_cast<uint32_t>(o.LOD);
  if (level < 5) geometry->replaceTextures(&description->textureIdList[level]);
  ovEngineDrawGeometry(geometry->geo);
}

}  // namespace

void C3DViewObject::render(C3DView* view) {
  drawDescription(*this, view, [](CModelObject*) {});
}

void CViewObjectClip::render(C3DView* view) {
  drawDescription(*this, view, [&](CModelObject* object) { calculateLodDepth(view, object); });
}

void C3DViewObject::update(C3DView* view, float) { modelObjectRemoved(view); }

void C3DViewObject::modelObjectRemoved(C3DView* view) {
  if (modelObjectId == -1 && view != nullptr) view->removeObject(this);  // deletes this
}

namespace {

// The squared camera distance in hundreds of units, truncated; a distance
// too large for 32 bits (or not a number) counts as the farthest.
bool cameraDepth(C3DView* view, CModelObject* object, uint32_t& depth) {
  if (view == nullptr || object == nullptr || CModel::modelPtr == nullptr) return false;
  CModelObject* camera = CModel::modelPtr->getObject(view->_cameraID);
  if (camera == nullptr) return false;
  float d2 = 0.0f;
  qmMath::qmMathVectorDistanceSquared(&d2, &camera->position, &object->position);
  const float hundreds = d2 / 10000.0f;
  if (!(hundreds < 4294967296.0f)) {
    depth = std::numeric_limits<uint32_t>::max();
  } else {
    depth = static_cast<uint32_t>(hundreds);
  }
  return true;
}

// Level of detail by depth against the thresholds (strict, unsigned): true in the far case.
bool selectLod(C3DViewObject& o, uint32_t lod1 = C3DViewObject::objectLod1DepthSquared,
               uint32_t lod2 = C3DViewObject::objectLod2DepthSquared,
               uint32_t far = C3DViewObject::objectFarClipDepthSquared) {
  if (o.depth > far) {
    o.LOD = -1;
    o.drawWithClipping = CLIP_OFFSCREEN;
    return true;
  }
  if (o.depth > lod2) {
    o.LOD = 2;
  } else if (o.depth > lod1) {
    o.LOD = 1;
  } else {
    o.LOD = 0;
  }
  return false;
}

}  // namespace

bool C3DViewObject::cameraDepthOf(C3DView* view, CModelObject* object, uint32_t& depth) {
  return cameraDepth(view, object, depth);
}

void C3DViewObject::calculateLodDepth(C3DView* view, CModelObject* object) {
  if (cameraDepth(view, object, depth)) selectLod(*this);
}

void C3DViewObject::calculateLodDepthClip(C3DView* view, CModelObject* object) {
  if (!cameraDepth(view, object, depth)) return;
  CBoundingBox* bounds = object->getBounds();
  if (selectLod(*this)) return;  // beyond the far distance: no frustum test
  frustumTest(bounds);
}

void C3DViewObject::frustumTest(CBoundingBox* bounds) {
  // Only a box the engine can test (its corner record) takes the frustum test.
  if (bounds == nullptr || bounds->b == nullptr) return;
  const uint32_t outside = ovEngineBBoxOutsideFrustum(bounds->b);
  if ((outside & 0x3F) != 0) {
    LOD = -1;
    drawWithClipping = CLIP_OFFSCREEN;
    depth = objectFarClipDepthSquared + 100;
  } else if (outside != 0) {
    drawWithClipping = CLIP_TRICULL;
  } else {
    drawWithClipping = CLIP_NONE;
  }
}

void CViewObjectClip::calculateLodDepthClip(C3DView* view, CModelObject* object) {
  C3DViewObject::calculateLodDepthClip(view, object);
}

void CViewObjectClip::calculateLodDepth(C3DView* view, CModelObject* object) {
  if (cameraDepth(view, object, depth))
    selectLod(*this, overrideObjectLod1DepthSquared, overrideObjectLod2DepthSquared, overrideObjectFarClipDepthSquared);
}

namespace {

// Distances in hundreds of world units, by track type.
struct DrawingDistances {
  uint32_t terrainLod1, terrainLod2, terrainFar, objectLod1, objectLod2, objectFar;
};
constexpr DrawingDistances kDrawingDistances[4] = {{100, 240, 800, 80, 250, 500},
                                                   {90, 150, 400, 50, 90, 180},
                                                   {90, 180, 500, 90, 180, 320},
                                                   {100, 300, 600, 100, 250, 500}};

// The distance truncated before it is squared.
uint32_t squaredDistance(float distance) {
  const auto d = static_cast<uint32_t>(distance);
  return d * d;
}

}  // namespace

void C3DViewObject::setDrawingThresholds(int32_t trackType, bool splitScreen) {
  const DrawingDistances& d = kDrawingDistances[trackType >= 0 && trackType <= 3 ? trackType : 0];
  const float near2 = splitScreen ? 0.8f : 1.0f;
  const float far = splitScreen ? 0.6f : 1.0f;
  CWorldModel::terrainLod1DepthSquared = squaredDistance(static_cast<float>(d.terrainLod1));
  CWorldModel::terrainLod2DepthSquared = squaredDistance(static_cast<float>(d.terrainLod2) * near2);
  CWorldModel::terrainFarClipDepthSquared = squaredDistance(static_cast<float>(d.terrainFar) * far);
  objectLod1DepthSquared = squaredDistance(static_cast<float>(d.objectLod1));
  objectLod2DepthSquared = squaredDistance(static_cast<float>(d.objectLod2) * near2);
  objectFarClipDepthSquared = squaredDistance(static_cast<float>(d.objectFar) * far);
}
