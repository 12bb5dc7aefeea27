/*
 * Builds two independent pieces of pre-lit scenery as triangle lists held in memory: a sky dome
 * from a radius alone, and a ring of walls from a finished plan. For the walls, a box is measured
 * round the sampled lap, then each side goes into both a drawn mesh and a convex collision mesh,
 * so the two come from the same numbers. Heights are upward in the plan but y points down in the
 * meshes, hence the negations.
 */
#include "tools/qmbuild/tracks/sky_arena.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/collision_writer.h"
#include "tools/qmbuild/tracks/heights.h"

namespace tracks {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

GeoMesh skyMesh(double radius) {
  GeoMesh mesh;
  mesh.floats = true;  // wider than 16-bit positions reach
  GeoMaterial m;
  GeoRun run;
  // Bands from one below the horizon (a skirt that hides the gap between the
  // world's edge and the rim) to the top.
  constexpr int kSegments = 12, kBands = 4, kSkirt = 1;
  // Segment 12 lands back on segment 0's azimuth, which closes the ring. Band -1 is the skirt,
  // band 4 the zenith. The faces are flat, so at the horizon they come in to about 0.966 of the
  // radius (cos 15 degrees) midway between corners.
  auto vertex = [&](int seg, int band) {
    const double azimuth = 2.0 * kPi * seg / kSegments, elevation = 0.5 * kPi * band / kBands;
    GeoVertex v{};
    v.pos[0] = float(radius * std::cos(elevation) * std::cos(azimuth));
    v.pos[1] = float(-radius * std::sin(elevation));  // y down: the dome rises to negative y
    v.pos[2] = float(radius * std::cos(elevation) * std::sin(azimuth));
    const float f = float(std::max(band, 0)) / kBands;  // the skirt keeps the horizon's colour
    v.rgba[0] = uint8_t(150 - 90 * f);
    v.rgba[1] = uint8_t(180 - 70 * f);
    v.rgba[2] = uint8_t(220 - 20 * f);
    v.rgba[3] = 128;
    return v;
  };
  for (int band = -kSkirt; band < kBands; ++band) {
    for (int seg = 0; seg < kSegments; ++seg) {
      // Wound to face the centre.
      run.vertices.push_back(vertex(seg, band));
      run.vertices.push_back(vertex(seg, band + 1));
      run.vertices.push_back(vertex(seg + 1, band));
      // In the top band the upper corners meet at the zenith, so a second triangle would have no
      // area.
      if (band + 1 < kBands) {
        run.vertices.push_back(vertex(seg + 1, band));
        run.vertices.push_back(vertex(seg, band + 1));
        run.vertices.push_back(vertex(seg + 1, band + 1));
      }
    }
  }
  m.runs.push_back(run);
  mesh.materials.push_back(m);
  return mesh;
}

std::vector<ArenaWall> arenaWalls(const TrackPlan& plan) {
  // The track's extent: line 0 sampled every metre, widened by the half width and border.
  double minX = 1e300, minZ = 1e300, maxX = -1e300, maxZ = -1e300;
  for (double s = 0.0; s < plan.length; s += 100.0) {
    double x, z;
    plan.line.at(s, 0.0, x, z);
    // The full width is added on both axes whatever the line's heading, so on a diagonal stretch
    // the box errs outward.
    const double w = plan.halfWidthAt(s) + kBorderWidth;
    minX = std::min(minX, x - w);
    maxX = std::max(maxX, x + w);
    minZ = std::min(minZ, z - w);
    maxZ = std::max(maxZ, z + w);
  }
  const double c = kArenaClearance, t = kWallThickness, g = baseHeight(*plan.kind);
  minX -= c;
  minZ -= c;
  maxX += c;
  maxZ += c;
  // The first two walls run on over the corners and the other two fit between them, so the ring
  // closes without overlapping boxes.
  return {{minX - t, minZ - t, maxX + t, minZ, g},
          {minX - t, maxZ, maxX + t, maxZ + t, g},
          {minX - t, minZ, minX, maxZ, g},
          {maxX, minZ, maxX + t, maxZ, g}};
}

bool arenaFiles(const TrackPlan& plan, std::vector<std::vector<uint8_t>>& out, std::string* error) {
  GeoMesh mesh;
  mesh.floats = true;
  GeoMaterial m;
  GeoRun run;
  std::vector<CollisionMesh> boxes;
  for (const ArenaWall& w : arenaWalls(plan)) {
    // With ground 500, y0 is -500 (the foot) and y1 -800 (the top); the box's centre is then -1300
    // / 200 = -6.5 in physics units.
    const double y0 = -w.ground, y1 = -(w.ground + kWallHeight);
    boxes.push_back(collisionBoxMesh(float((w.x1 - w.x0) / 100), float(kWallHeight / 100), float((w.z1 - w.z0) / 100),
                                     {float((w.x0 + w.x1) / 200), float((y0 + y1) / 200), float((w.z0 + w.z1) / 200)}));
    // Each face as two triangles: the box's corners, shaded darker low down.
    const double xs[2] = {w.x0, w.x1}, ys[2] = {y0, y1}, zs[2] = {w.z0, w.z1};
    auto corner = [&](int i, int j, int k) {
      GeoVertex v{};
      v.pos[0] = float(xs[i]);
      v.pos[1] = float(ys[j]);
      v.pos[2] = float(zs[k]);
      const uint8_t shade = j == 0 ? 70 : 110;
      v.rgba[0] = v.rgba[1] = shade;
      v.rgba[2] = uint8_t(shade + 10);
      v.rgba[3] = 128;
      return v;
    };
    // Corners index xs, ys, zs, with j = 0 the foot. Their order winds each face outward, by the
    // same rule that turns the dome's faces inward; keep it when editing.
    const int faces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
        {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}};
    for (const auto& f : faces) {
      for (int idx : {0, 1, 2, 0, 2, 3}) run.vertices.push_back(corner(f[idx][0], f[idx][1], f[idx][2]));
    }
  }
  m.runs.push_back(run);
  mesh.materials.push_back(m);
  std::vector<uint8_t> geometry, collision;
  if (!geoWriteBlock(mesh, GeoBlockKind::kPlain, geometry, error)) return false;
  if (!collisionWriteBlock(boxes, collision, error)) return false;
  // Assigned only once both writers succeed, so a failure leaves the caller's vector as it was.
  out = {geometry, collision};
  return true;
}

}  // namespace tracks
