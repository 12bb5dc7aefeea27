/*
 * Assembles a track's world from its plan and keeps the finished bytes for reuse.
 * trackWorldBuilder() hands the ground functions to a WorldBuilder, then adds images, objects,
 * cameras, lines and awards, and stops at the first stage that fails. trackWorldBytes() builds a
 * kind on first request and copies the kept bytes out after that, and writeTrackWorlds() puts them
 * in the data folder under the kind's file name.
 */
#include "tools/qmbuild/tracks/world_writer.h"

#include <cstdio>
#include <map>

#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/records/bonus_block_writer.h"
#include "tools/qmbuild/tracks/cameras.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/lines.h"
#include "tools/qmbuild/tracks/objects.h"
#include "tools/qmbuild/tracks/sky_arena.h"
#include "tools/qmbuild/tracks/terrain_images.h"
#include "tools/qmbuild/tracks/terrain_lod.h"
#include "tools/qmbuild/tracks/type_paint.h"

namespace tracks {

namespace {

// The track's objects (objects.h): each type's record, files and
// placements; `pickups` is the number of pickups placed.
bool addTrackObjects(const TrackPlan& plan, WorldBuilder& builder, int& pickups, std::string* error) {
  std::vector<TrackObjectType> types;
  if (!trackObjectTypes(plan, types, error)) return false;
  pickups = 0;
  for (size_t k = 0; k < types.size(); ++k) {
    TrackObjectType& t = types[k];
    if (t.ownRecord) builder.typeRecord(t.info);
    // k ties a type's files to its placements, so both calls must use the same index, and it
    // counts types without a record of their own too.
    builder.typeFiles(int(k), std::move(t.levels), std::move(t.collision));
    for (const _obj_layout& r : t.records) builder.place(int(k), r);
    if (t.info.objType == kObjPickup) pickups += int(t.records.size());
  }
  return true;
}

}  // namespace

bool trackWorldBuilder(const TrackPlan& plan, WorldBuilder& out, std::string* error) {
  if (plan.kind == nullptr) return qmbuild::fail(error, "the track's plan failed");
  const TrackKind& kind = *plan.kind;
  const TrackPlan* p = &plan;
  WorldBuilder b(kind.tilesASide, kGridSize, kind.scaleY, kind.worldType);
  b.ground([p](double x, double z) { return groundHeight(*p, x, z); });
  b.codes([p](double x, double z) { return int(trackCodeAt(*p, x, z)); });
  b.look(groundLook(plan));

  WorldBuilder::Extras extras;
  const TerrainCodeAt code = [p](double x, double z) { return trackCodeAt(*p, x, z); };
  // The ground's detail pattern: the kind's on its first track, the track's own on the others.
  const uint32_t detailSeed = kind.seed == 0 ? uint32_t(kind.type) + 1 : kind.seed;
  if (!detailBitmap(detailSeed, extras.detail, error) ||
      !radarBitmap(code, worldSide(kind), extras.map, error) ||
      !geoWriteBlock(skyMesh(worldSide(kind)), GeoBlockKind::kPlain, extras.sky, error))
    return false;
  const int side = kind.tilesASide * world_file::kPointsPerTile;
  const float scaleY = kind.scaleY;
  // side and scaleY are captured by value because the function is stored in extras and can be
  // called after this one has returned.
  extras.lowDetail = [side, scaleY](int, int gx0, int gz0, const std::vector<uint16_t>& raw) {
    return lowDetailBlock(raw, side, gx0, gz0, kGridSize, scaleY);
  };
  if (kind.type == TRACKTYPE_INDOOR && !arenaFiles(plan, extras.arena, error)) return false;

  int pickups = 0;
  // The objects come before the awards because bonusBlockBytes() needs the number of pickups
  // placed.
  if (!addTrackObjects(plan, b, pickups, error)) return false;

  for (const CAM_INFO& c : trackCameras(plan)) b.camera(c);
  std::vector<uint8_t> lines;
  if (!trackLineBlock(plan, lines, error)) return false;
  b.splines(lines);
  const auto& awards = qmbuild::trackAwardSet(kind.type);
  if (!qmbuild::bonusBlockBytes(awards, pickups, extras.trackBonuses, error)) return false;
  b.extras(std::move(extras));
  // out is replaced only here, so a failed stage leaves the caller's builder as it was.
  out = std::move(b);
  return true;
}

bool trackWorldBytes(const TrackKind& kind, std::vector<uint8_t>& out, std::string* error) {
  // The key is the kind's address, so a copy of a TrackKind counts as another kind and is built
  // again.
  static std::map<const TrackKind*, std::vector<uint8_t>> built;
  auto it = built.find(&kind);
  if (it == built.end()) {
    // A placeholder, replaced whole by trackWorldBuilder() with one sized for the kind.
    WorldBuilder b(2, kGridSize, 1.0f);
    std::vector<uint8_t> bytes;
    // The builder points into the plan. If trackPlan() returns by value, that temporary lives
    // until the end of this condition, so build() must stay in the same expression. A failure
    // stores nothing, and the next call tries again.
    if (!trackWorldBuilder(trackPlan(kind), b, error) || !b.build(bytes, error)) return false;
    it = built.emplace(&kind, std::move(bytes)).first;
  }
  out = it->second;
  return true;
}

bool writeTrackWorlds(DataFolder& folder) {
  for (const TrackKind& kind : trackKinds()) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!trackWorldBytes(kind, bytes, &error)) {
      std::fprintf(stderr, "qmbuild: %s: %s\n", worldFileName(kind.code).c_str(), error.c_str());
      return false;
    }
    if (!folder.addFile(worldFileName(kind.code), bytes)) return false;
  }
  return true;
}

}  // namespace tracks
