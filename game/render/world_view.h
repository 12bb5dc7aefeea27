// The track's world view: the view object that loads the world file's
// terrain, object types and lines for the model (the world loader), builds a
// terrain renderer per subtile (CSubtileViewPS2) with its edge strips, the
// detail bitmap and the tile beyond the edge (label 6), adds the track's
// objects (each physics-backed one with a CWorldViewObject in every human
// view, their ambient sounds, the out-of-bounds ring) and each picture draws
// the visible terrain, distant subtiles before near ones, then the
// decorations.
//
// It keeps what the loader made until it is destroyed, after the model, when
// it gives back the object types' resources.
#pragma once

#include <cstdint>
#include <vector>

#include "game/render/view_3d.h"
#include "game/world/world_loader.h"
#include "game/world/world_quad_tree.h"

class CModel;
class CSubtileViewPS2;
class CWorldModel;
struct _Info;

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
  void setupOutOfBoundsTiles(int descId);
  void setupOutOfBoundsTile(int descId, int tileX, int tileZ);

  std::vector<CSubtileViewPS2*> stvList;  // one per subtile, file order (owned)
  int32_t offtileDescId = 0;
  LoadedWorld loaded;
  const _Info* pObjectTypeInfo = nullptr;  // in the loaded file
  CWorldQuadTree q;
  std::vector<int32_t> viewList;  // subtiles visible in the last picture
  uint32_t _flags = 0;            // bit 0: no ambient sounds for the track objects
  CWorldModel* worldModel = nullptr;
  // The out-of-bounds ring's model objects (their view objects are the views').
  std::vector<int32_t> offTileObjects;

  // Called by addObjectsToWorld for each barrier object (type 29) whose type
  // names an ambient sound slot above 0; the race points it at its sound set-up.
  static inline void (*ambientSoundHook)(int objectId, int ambSoundId) = nullptr;

 private:
  void buildTerrainViews();
  int32_t offTileGeometryId_ = -1;
};

// The view of one physics-backed track object, drawn in the world's colour.
class CWorldViewObject : public C3DViewObject {
 public:
  CWorldViewObject(int modelObject, int description) : C3DViewObject(modelObject, description) {}
  ~CWorldViewObject() override = default;
  void render(C3DView* view) override;
};

// The world colour of a world type (0-5; another leaves `rgba` as it is).
void worldColourFor(int32_t worldType, float rgba[4]);
