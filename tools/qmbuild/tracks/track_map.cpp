#include "tools/qmbuild/tracks/track_map.h"

#include <algorithm>
#include <cmath>

#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "platform/gs/png_file.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/tracks/world_writer.h"
#include "tools/qmbuild/validate.h"
#include "tools/qmbuild/world/terrain_bitmaps.h"

namespace tracks {

bool trackMapPixels(const std::string& code, std::vector<uint8_t>& rgba, uint32_t& side, std::string* error) {
  const TrackKind* kind = trackKindOf(code);
  if (kind == nullptr) {
    std::string known;
    // Listing the codes makes no track, so a mistyped code fails quickly.
    for (const char* c : trackCodes()) {
      known += known.empty() ? "" : ", ";
      known += c;
    }
    return qmbuild::fail(error, "unknown track code '" + code + "' (known: " + known + ")");
  }
  std::vector<uint8_t> bytes;
  if (!trackWorldBytes(*kind, bytes, error)) return false;
  const WorldSession session(bytes);
  if (!session.loaded()) return qmbuild::fail(error, std::string("the world does not load: ") + session.world.fault);
  // The outputs are first touched here, so every failure above leaves the caller's rgba and side
  // as they were.
  side = uint32_t(kind->tilesASide * 224);
  // Filling with 255 also sets alpha, which put never writes.
  rgba.assign(size_t(side) * side * 4, 255);
  const float grid = float(kGridSize);
  auto put = [&](int gx, int gz, const uint8_t* c) {
    // Ramp boxes and line points may fall off the map; those pixels are dropped.
    if (gx < 0 || gz < 0 || gx >= int(side) || gz >= int(side)) return;
    uint8_t* p = &rgba[(size_t(side - 1 - uint32_t(gz)) * side + uint32_t(gx)) * 4];  // z up
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  };
  CTerrainType* types = CTerrainType::getInstance();
  for (int gz = 0; gz < int(side); ++gz) {
    for (int gx = 0; gx < int(side); ++gx) {
      // Sampled at the cell's centre: gx 2 gives x = 160.
      const float x = (float(gx) + 0.5f) * grid, z = (float(gz) + 0.5f) * grid;
      const int t = types->getTypeAtPoint(x, z);
      if (t >= checkpoint0) {
        put(gx, gz, kMapCheckpoint);
      } else {
        const GfxColour c = terrainColour(uint8_t(t));
        const uint8_t rgb[3] = {c.r, c.g, c.b};
        put(gx, gz, rgb);
      }
    }
  }
  // Take-off rectangles: the cells whose centres lie inside the four corners' quadrilateral.
  for (const RampPair& pair : getRamps()->jumpRampPairSets) {
    const float* cx = pair.cornerX;
    const float* cz = pair.cornerZ;
    const float minX = *std::min_element(cx, cx + 4), maxX = *std::max_element(cx, cx + 4);
    const float minZ = *std::min_element(cz, cz + 4), maxZ = *std::max_element(cz, cz + 4);
    // Corners in order round the rectangle: front right, front left, back left, back right.
    const int ring[4] = {0, 1, 3, 2};
    // int() cuts toward zero, so the box is widened by a cell each way; the edge test below
    // decides.
    for (int gz = int(minZ / grid) - 1; gz <= int(maxZ / grid) + 1; ++gz) {
      for (int gx = int(minX / grid) - 1; gx <= int(maxX / grid) + 1; ++gx) {
        const float x = (float(gx) + 0.5f) * grid, z = (float(gz) + 0.5f) * grid;
        int positive = 0, negative = 0;
        for (int k = 0; k < 4; ++k) {
          const int a = ring[k], b = ring[(k + 1) % 4];
          const float cross = (cx[b] - cx[a]) * (z - cz[a]) - (cz[b] - cz[a]) * (x - cx[a]);
          // Zero counts for both signs, so a centre on an edge is inside, whichever way the
          // corners wind: 5, 0, 3, 2 gives positive 4, negative 1.
          positive += cross >= 0.0f;
          negative += cross <= 0.0f;
        }
        if (positive == 4 || negative == 4) put(gx, gz, kMapRamp);
      }
    }
  }
  CSplineManager* splines = CSplineManager::getSplineManager();
  const CQMSpline& line = splines->arraySpline[WayPoint];
  const float end = line.GetPointTime(line.m_curNumPoints - 1);
  qmVector3d p, d;
  // t advances by 16, a quarter of grid. Floor keeps a position of -10 in cell -1, which put
  // drops, where a plain cast would draw it in cell 0.
  for (float t = 0.1f; t <= end; t += grid / 4)
    if (splines->getPoint(t, WayPoint, p, d)) put(int(std::floor(p.x / grid)), int(std::floor(p.z / grid)), kMapLine);
  return true;
}

// Nothing is written unless the whole picture was built; error then carries the builder's reason.
bool writeTrackMap(const std::string& code, const std::string& pngPath, std::string* error) {
  std::vector<uint8_t> rgba;
  uint32_t side = 0;
  if (!trackMapPixels(code, rgba, side, error)) return false;
  if (!gsWritePng(pngPath.c_str(), rgba.data(), side, side)) return qmbuild::fail(error, "cannot write " + pngPath);
  return true;
}

}  // namespace tracks
