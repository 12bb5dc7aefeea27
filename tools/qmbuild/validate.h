// qmbuild --validate DIR: the data folder read back through the game's
// readers and held to the rules the tracks are built by (docs/formats.md,
// "Track worlds"). Each refusal names the file and the rule it breaks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/world_loader.h"
#include "tools/qmbuild/tracks/track_kinds.h"

class CModel;
class CWorldModel;

// A world file loaded as a race loads it: the bytes in an engine-heap block,
// a model with the world model at its `worldId`, loadWorld (object types
// with their collision meshes), addObjectsToWorld, and the ramp tables
// built; the game's loading lines are not printed. Everything goes when the
// session does (the model, the ray-test singleton, the object types'
// resources). One at a time.
class WorldSession {
 public:
  explicit WorldSession(const std::vector<uint8_t>& bytes);
  ~WorldSession();
  WorldSession(const WorldSession&) = delete;
  WorldSession& operator=(const WorldSession&) = delete;

  bool loaded() const { return world.fault == nullptr; }
  // Sub-file `index` of `label` and its length; null when the file has none.
  const uint8_t* subFile(unsigned label, int index, int32_t& length) const;
  int subFileCount(unsigned label) const;
  int labelCount() const;

  void* image = nullptr;
  uint64_t size = 0;
  CModel* model = nullptr;
  CWorldModel* worldModel = nullptr;
  LoadedWorld world;
};

// The first rule the loaded world breaks as a world of `kind`, or "" when it keeps them all.
std::string worldRuleFault(const tracks::TrackKind& kind, const WorldSession& session);

// Every world and alias, and the common master file, under `root`; one line
// "qmbuild: FILE: RULE" per refusal in `problems`. True when there is none.
bool validateDataFolder(const std::string& root, std::vector<std::string>& problems);
