// Loading a track's world file for a race, without drawing or sound: what
// the world view's construction and its addObjectsToWorld do for the model.
//
// loadWorld, in order: the terrain (loadWorldTerrain: terrain model,
// quadtree, the terrain-type map); the object types and placements (a stage
// of its own, empty until track objects are loaded); the trackside camera
// list, counted and handed on; the nine lines (loadSplines with the grid
// size and the tile count). addObjectsToWorld then creates the track's
// objects in the model and prints the memory line.
//
// The image is read in place and must stay loaded for the race. Nothing in it
// is trusted: a file whose terrain or spline block cannot be read whole is
// refused with the fault named (and printed) before anything is loaded.
#pragma once

#include <cstdint>

class CModel;
class CWorldModel;

struct LoadedWorld {
  const char* fault = nullptr;       // why the file was refused; null when it loaded
  const uint8_t* cameras = nullptr;  // the first trackside camera record (CAM_INFO, read with memcpy)
  uint32_t numCameras = 0;           // records before the closing one
  int numTiles = 0;
  int numObjects = 0;  // object types
};

LoadedWorld loadWorld(void* image, uint64_t size, CWorldModel* worldModel);

// The track's objects into `model` (none yet), then
// "InitWorld After collisions: Used Mem = %dk   Free Mem = %dk   Largest Free = %dk\n".
void addObjectsToWorld(CModel* model, const LoadedWorld& world);
