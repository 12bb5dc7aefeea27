/*
 * Turns a flat list of placed objects into the per-type, per-subtile blocks of a world file.
 * placementWriteBlocks finds each record's subtile from its x and z and sorts the records into
 * nested lists, and placementWriteSubtileBlocks checks those lists and writes them out. Output
 * bytes are appended only after the checks have passed, so a refusal leaves the caller's buffer as
 * it was.
 */
#include "tools/qmbuild/world/placement_writer.h"

#include <cstring>

using namespace world_file;

namespace {
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

_obj_layout placementRecord(float x, float y, float z, std::array<float, 4> q) {
  _obj_layout r{};
  r.position[0] = x;
  r.position[1] = y;
  r.position[2] = z;
  r.position[3] = 0.0f;  // the marker word
  for (int i = 0; i < 4; ++i) r.orientation[i] = q[std::size_t(i)];
  return r;
}

int placementSubtile(int tilesASide, int gridSize, double x, double z) {
  const double subtile = double(kPointsPerSubtile) * gridSize;
  // Written as !(x >= 0.0) so that a NaN coordinate is refused too; x < 0.0 would let it through.
  if (tilesASide < 1 || gridSize < 1 || !(x >= 0.0) || !(z >= 0.0)) return -1;
  const double width = 4.0 * subtile * tilesASide;
  if (!(x < width) || !(z < width)) return -1;
  const int X = int(x / subtile), Z = int(z / subtile);
  // X and Z count subtiles across the whole world. With two tiles a side, X = 5 and Z = 6 lie in
  // tile 1 x 2 + 1 = 3, at subtile x 1 and z 2, giving 3 x 16 + 2 x 4 + 1 = 57.
  return ((Z / 4) * tilesASide + X / 4) * kSubtilesPerTile + (Z % 4) * 4 + X % 4;
}

bool placementWriteSubtileBlocks(int numTypes, int subtiles,
                                 const std::vector<std::vector<std::vector<_obj_layout>>>& bySubtile,
                                 std::vector<uint8_t>& out, std::string* error) {
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge limit.
  if (bySubtile.size() > std::size_t(numTypes > 0 ? numTypes : 0))
    return fail(error, "a placement names a type beyond the types");
  for (const auto& type : bySubtile)
    if (type.size() > std::size_t(subtiles > 0 ? subtiles : 0))
      return fail(error, "a placement names a subtile the world does not have");
  for (int k = 0; k < numTypes; ++k) {
    for (int s = 0; s < subtiles; ++s) {
      const std::vector<_obj_layout>* records = nullptr;
      // Lists may stop short of numTypes or subtiles; the missing ends still get a header with
      // count 0.
      if (std::size_t(k) < bySubtile.size() && std::size_t(s) < bySubtile[std::size_t(k)].size())
        records = &bySubtile[std::size_t(k)][std::size_t(s)];
      put32(out, records != nullptr ? uint32_t(records->size()) : 0u);
      out.resize(out.size() + kPlacementBlockHeaderBytes - 4, 0);
      if (records == nullptr) continue;
      for (const _obj_layout& r : *records) {
        // The record is copied as it lies in memory, so any change to the layout of _obj_layout
        // changes the file.
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        out.insert(out.end(), p, p + sizeof r);
      }
    }
  }
  return true;
}

bool placementWriteBlocks(int tilesASide, int gridSize, int numTypes, const std::vector<Placement>& placements,
                          std::vector<uint8_t>& out, std::string* error) {
  const int subtiles = tilesASide * tilesASide * kSubtilesPerTile;
  std::vector<std::vector<std::vector<_obj_layout>>> bySubtile(std::size_t(numTypes > 0 ? numTypes : 0));
  for (const Placement& p : placements) {
    if (p.type < 0 || p.type >= numTypes) return fail(error, "a placement's type is outside the types");
    const int s = placementSubtile(tilesASide, gridSize, p.record.position[0], p.record.position[2]);
    if (s < 0) return fail(error, "a placement lies outside the world");
    auto& type = bySubtile[std::size_t(p.type)];
    // Grows the list just far enough to reach s; the subtiles skipped over stay empty.
    if (type.size() <= std::size_t(s)) type.resize(std::size_t(s) + 1);
    type[std::size_t(s)].push_back(p.record);
  }
  return placementWriteSubtileBlocks(numTypes, subtiles, bySubtile, out, error);
}
