#include "game/records/racer_bike.h"

#include "game/model/model.h"
#include "game/model/model_object.h"

IRacerBike* findRacerBike(int32_t objectId) {
  // The model is not created here: a record asking about a bike before the race has one is simply not served.
  if (CModel::modelPtr == nullptr) return nullptr;
  return dynamic_cast<IRacerBike*>(CModel::modelPtr->getObject(objectId));
}
