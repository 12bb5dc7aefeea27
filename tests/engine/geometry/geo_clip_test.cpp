// Geometry crossing the near plane: a checker floor running from behind the
// camera into the distance, drawn through the clipping programs from a plain
// block (display mode 0x80000) and from a pre-lit strip block with the
// motion record (the vertex-cache clipping program).
#include <algorithm>
#include <cmath>

#include "engine/frame/dma_queue.h"
#include "engine/frame/microcode.h"
#include "platform/kernel/bus.h"
#include "tests/engine/geo_fixture.h"

namespace {

constexpr float kSquare = 200, kFloorY = -50;
constexpr uint32_t kDark = 0x2828C8u, kLight = 0xC8C828u, kBackground = 0x000080u;
constexpr int kColumns = 6, kFirstRow = -1, kRows = 6;  // rows from z = -200 (behind the camera) to 1000

uint32_t squareColour(int ix, int iz) { return ((ix + iz) & 1) ? kLight : kDark; }

// One flat-coloured square (a strip of two triangles) per checker field, all on bone 0.
GeoMesh checkerFloor() {
  GeoMesh mesh;
  GeoMaterial material;
  for (int ix = 0; ix < kColumns; ++ix) {
    for (int iz = kFirstRow; iz < kFirstRow + kRows; ++iz) {
      GeoRun run;
      run.strip = true;
      const uint32_t c = squareColour(ix, iz);
      for (int corner = 0; corner < 4; ++corner) {
        GeoVertex v{};
        v.pos[0] = (ix - kColumns / 2 + corner % 2) * kSquare;
        v.pos[1] = kFloorY;
        v.pos[2] = (iz + corner / 2) * kSquare;
        v.rgba[0] = static_cast<uint8_t>(c >> 16);
        v.rgba[1] = static_cast<uint8_t>(c >> 8);
        v.rgba[2] = static_cast<uint8_t>(c);
        run.vertices.push_back(v);
      }
      material.runs.push_back(run);
    }
  }
  mesh.materials.push_back(material);
  mesh.bones = {_bone{}};
  return mesh;
}

bool queued(const _ov_vu_program& program) {
  for (int i = 0; i < ovDmaBuild->numTasks; ++i)
    if (ovDmaBuild->dma[i].dmaAdr == busAddr(&program)) return true;
  return false;
}

class GeoClipTest : public GeoTest {
 protected:
  // Draws the floor (identity camera and placement) in display mode `mode` and shows it; whether
  // `program` went out with it.
  bool drawFloor(void* block, uint32_t mode, const _ov_vu_program& program) {
    beginFrame3D();
    ovDisplaySetMode(mode);
    ovEngineResetMicroCode();
    if (static_cast<_FS_GEO_HEADER*>(block)->geoType & kGeoStrips) {
      _geo_skeleton skeleton{};
      EXPECT_EQ(ovEngineGetSkeleton(block, &skeleton), 1);
      _matrix4 pose;
      M4_Identity(&pose);
      ovEngineSetBoneArray(&pose, &skeleton);
    }
    ovEngineDrawGeometry(block);
    const bool sent = queued(program);
    showFrame();
    return sent;
  }

  // Checks that each square's inner points in front of the near plane show the square's colour, and that
  // no pixel shows anything but the floor's colours or the background. Returns the points checked.
  static int expectFloorPicture(const char* what) {
    _matrix4 m;
    M4_Identity(&m);
    ovEngineSetLocalToWorld(&m);
    ovEngineBuildView(&defaultEngineView);
    const _matrix4& s = *ovEngineGetLocalToScreen();
    int checked = 0, wrong = 0;
    for (int ix = 0; ix < kColumns; ++ix) {
      for (int iz = kFirstRow; iz < kFirstRow + kRows; ++iz) {
        for (int a = 1; a < 8; ++a) {
          for (int b = 1; b < 8; ++b) {
            const float x = (ix - kColumns / 2 + a / 8.0f) * kSquare, z = (iz + b / 8.0f) * kSquare;
            float o[4];
            for (int c = 0; c < 4; ++c) o[c] = x * s.M[0][c] + kFloorY * s.M[1][c] + z * s.M[2][c] + s.M[3][c];
            if (z < 2 * ovEngineNearPlane || o[3] <= 0) continue;
            const float px = o[0] / o[3] - (2048 - 320), py = o[1] / o[3] - (2048 - 224);
            if (px < 1 || py < 1 || px > 638 || py > 446) continue;
            // A point well inside a square: a pixel either way lies in it too.
            checked += 1;
            wrong += screenPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py)) != squareColour(ix, iz);
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << what << ": " << checked << " points checked";
    int stray = 0;
    for (uint32_t y = 0; y < 448; ++y)
      for (uint32_t x = 0; x < 640; ++x) {
        const uint32_t p = screenPixel(x, y);
        stray += p != kDark && p != kLight && p != kBackground;
      }
    EXPECT_EQ(stray, 0) << what;
    return checked;
  }
  // Pixels of the screen's top row showing the floor: the floor lies at negative y, drawn towards the top.
  static int nearRowCovered() {
    int n = 0;
    for (uint32_t x = 0; x < 640; ++x) n += screenPixel(x, 0) != kBackground;
    return n;
  }
};

TEST_F(GeoClipTest, CheckerFloorThroughTheNearPlaneIsClippedNotDropped) {
  void* block = load(checkerFloor());
  EXPECT_TRUE(drawFloor(block, 0x80000, vuPreLitTClip16)) << "a crossing pre-lit block in mode 0x80000";
  EXPECT_GT(expectFloorPicture("clipped"), 100);
  EXPECT_EQ(nearRowCovered(), 640) << "the squares reaching behind the camera are drawn up to the screen's edge";
  // Without clipping the squares with a corner behind the eye are dropped whole.
  EXPECT_TRUE(drawFloor(block, 0, vuPreLit16));
  EXPECT_EQ(nearRowCovered(), 0);
}

TEST_F(GeoClipTest, PreLitStripBlockCrossingTheFrustumClipsWithTheMotionRecord) {
  void* plain = load(checkerFloor());
  void* strips = load(checkerFloor(), GeoBlockKind::kStrips);
  drawFloor(plain, 0x80000, vuPreLitTClip16);
  std::vector<uint32_t> reference;
  for (uint32_t y = 0; y < 448; ++y)
    for (uint32_t x = 0; x < 640; ++x) reference.push_back(screenPixel(x, y));
  EXPECT_TRUE(drawFloor(strips, 0x80000 | 0x4000000, vu1VertexCacheInst));
  EXPECT_GT(expectFloorPicture("strip block"), 100);
  EXPECT_EQ(nearRowCovered(), 640);
  size_t differing = 0;
  for (uint32_t y = 0; y < 448; ++y)
    for (uint32_t x = 0; x < 640; ++x) differing += screenPixel(x, y) != reference[y * 640 + x];
  EXPECT_EQ(differing, 0u) << "the same floor as from the plain block";
  EXPECT_TRUE(drawFloor(strips, 0x4000000, vu1VertexCacheMicroCode)) << "without 0x80000: the unclipped program";
}

}  // namespace
