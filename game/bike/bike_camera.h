// What the bike asks of a race camera: whether the object at its camera id is
// a camera at all, to jump to the bike at once when it follows it (the bike
// calls this when it is placed), and to change its mode (2 the crash view
// when a crash starts, 1 the follow view again at the reset). The race camera
// implements it.
#pragma once

#include "game/model/model_object.h"

class CBikeCamera {
 public:
  virtual ~CBikeCamera() = default;
  // A camera that follows its bike moves onto it at once instead of gliding.
  virtual void teleportIfFollowing() = 0;
  virtual void SetMode(int mode) = 0;
};

// The camera behind `object`, or null for no object or one that is not a camera.
inline CBikeCamera* asBikeCamera(CModelObject* object) { return dynamic_cast<CBikeCamera*>(object); }
