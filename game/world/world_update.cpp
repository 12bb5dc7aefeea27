// CWorldModel::update: static track objects switched on and off around the
// human riders, and the placement-record marker table it keeps.
//
// Rider r (raceHooks.bike[r], human racers first) at P with look-ahead L (one
// second of travel, world units): row r's objects at a squared distance of
// 1500^2 + R^2 or more from P are deleted (R: the radius of the object type's
// collision); then the subtiles under P, P + (L.x, 0), P + (0, L.z) and P + L
// (each once) are searched, and every record closer than that gets an object
// for rider r unless its bit r is set. A record's bit r is set exactly while
// rider r has an object for it: the object clears it when it is deleted,
// whoever deletes it. A row with no free slot creates nothing and leaves the
// bit clear, so a later pass tries again.
#include <algorithm>
#include <cstring>

#include "game/model/phys_collide.h"
#include "game/model/race_hooks.h"
#include "game/world/static_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/world_model.h"

namespace {

constexpr float kSwitchDistanceSquared = 2250000.0f;  // 1500 world units, squared
constexpr float kLookAheadSeconds = 100.0f;           // velocity (m/s) to one second of travel in world units

float switchThreshold(const CPhysCollide* collide) {
  return kSwitchDistanceSquared + collide->radius * collide->radius;
}

float distanceSquared(const float* a, const qmVector3d& p) {
  const float dx = a[0] - p.x, dy = a[1] - p.y, dz = a[2] - p.z;
  return dx * dx + dy * dy + dz * dz;
}

// Whether a coordinate truncates to an int without overflow (a NaN does not).
bool truncatable(float v) { return v > -1.0e9f && v < 1.0e9f; }

}  // namespace

void CWorldModel::setPlacementRecords(const void* header, uint32_t bytes) {
  placementBase = static_cast<const uint8_t*>(header);
  placementMarkers.assign(header != nullptr ? bytes / 16 : 0, 0u);
}

uint32_t* CWorldModel::placementMarker(const void* record) {
  const auto* at = static_cast<const uint8_t*>(record);
  if (placementBase == nullptr || at < placementBase) return nullptr;
  const auto offset = static_cast<std::size_t>(at - placementBase);
  if (offset % 16 != 0) return nullptr;
  if (offset + sizeof(_obj_layout) > placementMarkers.size() * 16) return nullptr;
  return &placementMarkers[offset / 16];
}

int CWorldModel::subtileIndexAt(int x, int z) const {
  if (x < 0 || z < 0 || CSubtileModel::subtileSize <= 0) return -1;
  const int X = x / CSubtileModel::subtileSize, Z = z / CSubtileModel::subtileSize;
  const int tileX = X / 4, tileZ = Z / 4;
  if (tileX >= worldWidthInTiles || tileZ >= worldDepthInTiles) return -1;
  const int stX = (x - tileX * CSubtileModel::tileSize) / CSubtileModel::subtileSize;
  const int stZ = (z - tileZ * CSubtileModel::tileSize) / CSubtileModel::subtileSize;
  const int index = (tileX + tileZ * worldWidthInTiles) * 16 + stZ * 4 + stX;
  return static_cast<std::size_t>(index) < stmList.size() && stmList[static_cast<std::size_t>(index)] != nullptr ? index
                                                                                                                 : -1;
}

void CWorldModel::update(float) {
  if ((raceHooks.gameOptions & 1) == 0) return;
  const int riders = raceHooks.numOfHumanRacers < kRiders ? raceHooks.numOfHumanRacers : kRiders;
  for (int r = 0; r < riders; ++r) {
    const CDynamicObject* bike = raceHooks.bike[r];
    if (bike == nullptr) continue;
    const qmVector3d P = bike->position;
    const qmVector3d L = bike->linearVelocity * kLookAheadSeconds;
    const uint32_t bit = 1u << r;
    CPhysStaticRigidObject** row = collisionObjects[r];

    // Switching off.
    for (int s = 0; s < kSlotsPerRider; ++s) {
      CPhysStaticRigidObject* o = row[s];
      if (o == nullptr) continue;
      const CPhysCollide* collide = trackCollision(trackDescription(o->descriptionId));
      if (collide == nullptr) continue;
      const float at[3] = {o->position.x, o->position.y, o->position.z};
      if (!(distanceSquared(at, P) < switchThreshold(collide))) {
        delete o;  // clears the record's bit r
        row[s] = nullptr;
      }
    }

    // Probing.
    const float probes[4][2] = {{P.x, P.z}, {P.x + L.x, P.z}, {P.x, P.z + L.z}, {P.x + L.x, P.z + L.z}};
    int handled[4];
    int handledCount = 0;
    for (const auto& probe : probes) {
      if (!truncatable(probe[0]) || !truncatable(probe[1])) continue;
      const int index = subtileIndexAt(static_cast<int>(probe[0]), static_cast<int>(probe[1]));
      if (index < 0) continue;
      bool seen = false;
      for (int h = 0; h < handledCount; ++h) seen = seen || handled[h] == index;
      if (seen) continue;
      handled[handledCount++] = index;

      const CSubtileModel* subtile = stmList[static_cast<std::size_t>(index)];
      const int types = std::min(CSubtileModel::numObjects, static_cast<int32_t>(subtile->objectList.size()));
      for (int j = 0; j < types; ++j) {
        const auto* first = static_cast<const uint8_t*>(subtile->objectList[static_cast<std::size_t>(j)]);
        if (first == nullptr || placementMarker(first) == nullptr) continue;
        const int id = CSubtileModel::firstObjectId + j;
        const CPhysCollide* collide = trackCollision(trackDescription(id));
        if (collide == nullptr) continue;
        const float threshold = switchThreshold(collide);
        uint32_t count;
        std::memcpy(&count, first - kPlacementBlockHeaderBytes, sizeof count);
        for (uint32_t i = 0; i < count; ++i) {
          const uint8_t* at = first + std::size_t{i} * sizeof(_obj_layout);
          uint32_t* marker = placementMarker(at);
          if (marker == nullptr) break;  // past the header sub-file
          _obj_layout record;
          std::memcpy(&record, at, sizeof record);
          if (!(distanceSquared(record.position, P) < threshold)) {
            *marker &= ~bit;
            continue;
          }
          if ((*marker & bit) != 0) continue;
          int free = 0;
          while (free < kSlotsPerRider && row[free] != nullptr) ++free;
          if (free == kSlotsPerRider) continue;  // no slot: nothing made, the bit stays clear
          auto* o = new CPhysStaticRigidObject(id);
          o->qOrientation.S = record.orientation[0];
          o->qOrientation.Axis.x = record.orientation[1];
          o->qOrientation.Axis.y = record.orientation[2];
          o->qOrientation.Axis.z = record.orientation[3];
          o->position.x = record.position[0];
          o->position.y = record.position[1];
          o->position.z = record.position[2];
          o->position.pad = record.position[3];
          *marker |= bit;
          o->switchMarker = marker;
          o->switchBit = bit;
          o->updateModelWorld();
          row[free] = o;
        }
      }
    }
  }
}
