// The track objects of a loaded world file: the object types (an object
// description per type, with its levels of geometry and, with option bit
// 0x01, its collision mesh) and the placed objects, in the physics world.
// Called after loadWorldTerrain (terrain_loader.h) on the same image and
// world model; docs/formats.md, "World files", gives the layout.
//
// loadObjectTypes: for each object type k (its `_Info` record found by the
// records' `numberOf` grouping) a new CObjectDescription whose `typeInfo`
// points at the record in the file; each sub-file of label 8 + 2k that
// passes geoValidate becomes a CGeometry (the previous sub-file's geometry is
// reused for the same address; a level that fails is printed and listed as
// -1); the list is padded to three levels with -1; with bit 0x01 of
// `gameOptions` the first sub-file of label 9 + 2k becomes a CPhysCollide.
// Everything goes into the CResourceStorage<T>::instance stores; type k's
// description is `firstObjectId` + k (CSubtileModel::firstObjectId).
//
// addTrackObjects walks the placement blocks (type, tile, subtile z then x)
// and, per subtile, fills `objectList` with one entry per type: 0, or the
// address of the block's first record for gates and decorations. Records of
// static physics objects (objType 29), jump (7) and landing (8) areas,
// pickups (22-26) and dynamic objects (6, placed 10 units higher) become
// model objects at the record's pose: updateModelWorld, added to the model,
// then `onCreated` (where the world view adds a view object and a sound).
// Gates (2) and the finish gate (3) fill the 25 gate slots, handed to
// CWorldModel::addGateObject with the finish gate last. Records of other
// kinds are left to the switching pass around the riders (world_update.cpp),
// whose marker table is sized here.
//
// The image is read in place and never written (descriptions point at its
// type records, subtiles at its placement records); it must outlive the
// race's objects and stores. A file that cannot be read is refused with the
// fault printed and returned; the stores and the model are then as before.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct _Info;
class CModel;
class CModelObject;
class CWorldModel;

struct TrackObjects {
  const char* fault = nullptr;  // why the file was refused; null when it loaded
  int32_t firstObjectId = -1;   // description of object type 0
  int32_t numGates = 0;         // ordinary gates (the gate record's numberOf, at most 24)
  int32_t finishGate = -1;      // 0-based type of the finish gate, -1 for none
  int32_t gateObject = -1;      // 0-based type of the first ordinary gate, -1 for none
  int32_t objectsCreated = 0;   // model objects added by addTrackObjects
  // What the load put into the stores (for releaseTrackObjectResources).
  std::vector<int32_t> descriptionIds, geometryIds, collisionIds;
};

// Called once per created model object with its id in the model, its object type k and the type's record.
using TrackObjectCallback = std::function<void(CModelObject* object, int32_t objectId, int type, const _Info& info)>;

constexpr int32_t kTrackOptionCollision = 0x01;  // gameOptions bit: object types get their collision meshes
constexpr int kGateSlots = 25;                   // 24 ordinary gates and the finish gate

// Why the image gives no track objects (the header, the type records, the
// placement blocks), or null.
const char* trackObjectsFault(const void* image, uint64_t size);

// The object types into the stores (see above); `out` records what was added.
TrackObjects loadObjectTypes(void* image, uint64_t size, int32_t gameOptions);
// The placed objects of a file whose types `types` loadObjectTypes gave,
// into `world` (terrain loaded from the same image) and `model`.
void addTrackObjects(void* image, uint64_t size, CWorldModel* world, CModel* model, TrackObjects& types,
                     const TrackObjectCallback& onCreated = {});
// Both, in that order.
TrackObjects loadTrackObjects(void* image, uint64_t size, CWorldModel* world, CModel* model, int32_t gameOptions,
                              const TrackObjectCallback& onCreated = {});

// Deletes the descriptions, geometries and collision meshes the load put into
// the stores (after the model's objects are gone) and gives back the stores'
// trailing empty entries.
void releaseTrackObjectResources(TrackObjects& load);
