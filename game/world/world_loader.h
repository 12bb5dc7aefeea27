// Loading a track's world file for a race, without drawing or sound: what
// the world view's construction and its addObjectsToWorld do for the model.
//
// loadWorld, in order: the terrain (loadWorldTerrain: terrain model,
// quadtree, the terrain-type map); the object types (loadObjectTypes: a
// description per type with its geometry and, with option bit 0x01, its
// collision mesh, in the resource stores); the trackside camera list,
// counted and handed on; the nine lines (loadSplines with the grid size and
// the tile count). addObjectsToWorld then walks the placements
// (addTrackObjects: the track's objects in the model, the subtiles' object
// lists, the gate slots with the finish gate last) and prints the memory
// line.
//
// The image is read in place and must stay loaded for the race. Nothing in it
// is trusted: a file whose terrain, spline block or object types cannot be
// read whole is refused with the fault named (and printed) before anything is
// loaded. After the model (and every object in it) is gone,
// releaseWorldObjects gives back what the object types put into the stores.
#pragma once

#include <cstdint>

#include "game/world/track_object_loader.h"

class CModel;
class CWorldModel;

struct LoadedWorld {
  const char* fault = nullptr;       // why the file was refused; null when it loaded
  const uint8_t* cameras = nullptr;  // the first trackside camera record (CAM_INFO, read with memcpy)
  uint32_t numCameras = 0;           // records before the closing one
  int numTiles = 0;
  int numObjects = 0;    // object types
  TrackObjects objects;  // the object types' descriptions and resources, the gates, the objects created
  // What addObjectsToWorld walks again.
  void* image = nullptr;
  uint64_t size = 0;
  CWorldModel* worldModel = nullptr;
};

// Why the parts only drawing reads cannot be drawn, or null: a detail bitmap
// (label 2, 0) that is not 4-bit with 16 colours or passes its sub-file; a
// low-detail label (5) whose sub-files are neither all empty nor one whole block per subtile
// (low_detail::blockFault). loadWorld refuses such a file.
const char* worldRenderPartsFault(const void* image, uint64_t size);

// `gameOptions`: the race's feature switch bits (kTrackOptionCollision gives the object types their meshes).
LoadedWorld loadWorld(void* image, uint64_t size, CWorldModel* worldModel, int32_t gameOptions);

// The track's objects into `model` (onCreated, if given, once per model
// object created), then
// "InitWorld After collisions: Used Mem = %dk   Free Mem = %dk   Largest Free = %dk\n".
// A refused world gets the memory line alone.
void addObjectsToWorld(CModel* model, LoadedWorld& world, const TrackObjectCallback& onCreated = {});

// The object types' descriptions, geometry and collision meshes out of the
// stores; call after the model's objects are gone.
void releaseWorldObjects(LoadedWorld& world);
