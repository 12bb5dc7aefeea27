// The track's world view: the view object that loads the world file's
// terrain, object types and lines for the model (the world loader) and adds
// the track's objects to it. Until the race renderer lands it draws nothing.
// It keeps what the loader made until it is destroyed, after the model, when
// it gives back the object types' resources.
#pragma once

#include <cstdint>

#include "game/render/view_3d.h"
#include "game/world/world_loader.h"

class CModel;

class CWorldView : public C3DViewObject {
 public:
  // Loads the world image (`size` bytes) for the world model at `worldIndex`.
  CWorldView(void* worldImage, uint64_t size, int worldIndex, int description);
  ~CWorldView() override;
  void render(C3DView* view) override;
  void update(C3DView*, float) override {}

  // The track's objects into the model, each with the race's companions.
  void addObjectsToWorld();
  void clearStvList();

  LoadedWorld loaded;
  uint32_t _flags = 0;  // bit 0: no ambient sounds for the track objects

  // Called by addObjectsToWorld for each barrier object (type 29) whose type
  // names an ambient sound slot above 0; the race points it at its sound set-up.
  static inline void (*ambientSoundHook)(int objectId, int ambSoundId) = nullptr;
};
