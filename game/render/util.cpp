/*
 * Advances the camera of the first view, looked up by id in the object model; without views, human
 * racers or a CCamera there, nothing happens.
 */
#include "game/render/util.h"

#include "game/model/model.h"
#include "game/records/race_state.h"
#include "game/render/camera.h"
#include "game/render/view_3d.h"

void CUtil::UpdateCamera(float time) {
  if (CModel::modelPtr == nullptr || CQmGame::view == nullptr || CQmGame::numOfHumanRacers == 0) return;
  C3DView* first = CQmGame::view[0];
  if (first == nullptr) return;
  if (auto* camera = dynamic_cast<CCamera*>(CModel::modelPtr->getObject(first->_cameraID))) camera->update(time);
}
