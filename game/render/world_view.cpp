#include "game/render/world_view.h"

#include "engine/base/device_table.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/records/race_state.h"
#include "game/render/track_camera.h"
#include "game/world/static_rigid_object.h"
#include "game/world/world_model.h"

namespace {

LoadedWorld refusedWorld(const char* fault) {
  LoadedWorld w;
  w.fault = fault;
  x_printf("CWorldView: the world is not loaded: %s\n", fault);
  return w;
}

}  // namespace

CWorldView::CWorldView(void* worldImage, uint64_t size, int worldIndex, int description)
    : C3DViewObject(worldIndex, description) {
  CModel* model = CModel::getModelPtr();
  auto* worldModel = dynamic_cast<CWorldModel*>(model->getObject(worldIndex));
  if (worldModel == nullptr) {
    loaded = refusedWorld("no world model at the world view's object index");
  } else if (worldImage == nullptr || size == 0) {
    loaded = refusedWorld("no world file image");
  } else {
    const int32_t options = CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->gameOptions : 0;
    loaded = loadWorld(worldImage, size, worldModel, options);
    // The trackside cameras read their records in place (the loader has found the list's end).
    if (loaded.fault == nullptr && loaded.cameras != nullptr && CQmGame::trackCam != nullptr)
      CQmGame::trackCam->loadAndAdvance(loaded.cameras, loaded.cameras + (loaded.numCameras + 1) * sizeof(CAM_INFO));
  }
}

CWorldView::~CWorldView() {
  // The race destroys its views after the model, so no track object uses these any more.
  releaseWorldObjects(loaded);
}

void CWorldView::render(C3DView*) {
  // The race renderer draws the terrain and the decorations here; the stand-in draws nothing.
}

void CWorldView::addObjectsToWorld() {
  CModel* model = CModel::modelPtr;
  if (model == nullptr) return;
  const bool ambience = (_flags & 1u) == 0;
  ::addObjectsToWorld(model, loaded, [ambience](CModelObject* object, int32_t objectId, int, const _Info& info) {
    // One view object serves every human player's view (the views share its bin).
    C3DViewObject* view = nullptr;
    for (uint32_t p = 0; CQmGame::view != nullptr && p < CQmGame::numOfHumanRacers; ++p) {
      if (CQmGame::view[p] == nullptr) continue;
      if (view == nullptr) view = new C3DViewObject(objectId, object != nullptr ? object->descriptionId : -1);
      CQmGame::view[p]->insertObject(view);
    }
    if (ambience && info.objType == track_objects::kBarrierObjType && info.ambSoundId > 0 && ambientSoundHook != nullptr)
      ambientSoundHook(objectId, info.ambSoundId);
  });
}

void CWorldView::clearStvList() {
  // The stand-in makes no subtile views.
}
