// The view records and instance tables of a frame: what a full table refuses,
// and the instance matrices' scale.
#include "engine/geometry/view_matrices.h"

#include <cstring>
#include <vector>

#include "engine/base/heap.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/microcode.h"
#include "tests/engine/geo_fixture.h"

namespace {

using ViewMatricesTest = GeoTest;

// One per-frame table, how a draw fills it and the line its guard prints.
struct TableCase {
  const char* name;
  const char* line;  // the guard's line, as far as it names the table
  void (*setLimit)(uint32_t);
  uint32_t mode;
  uint8_t** cursor;
  uint32_t recordBytes;
  bool (*draw)(void* block);  // true when the draw took a record
};

bool download(void*) { return ovEngineHardwareDownloadMatrices() == 1; }
bool downloadPreLit(void*) { return ovEngineHardwareDownLoadNonBonedPreLitMatrices() == 1; }
bool drawInstance(void* block) {
  _matrix4 at;
  M4_Identity(&at);
  const _vector3d t = {0, 0, 300};
  M4_SetTranslation(&at, &t);
  const int before = ovDmaBuild->numTasks;
  ovEngineDrawInstanceGeometry(block, &at, nullptr, 1);
  return ovDmaBuild->numTasks > before;
}

const TableCase kTables[] = {
    {"non-boned", "ovEngineHardwareDownloadMatrices: the frame's non-boned view records are used up",
     ovEngineSetNonBonedViewMatrixLimit, 0, &ovNonBonedEngineViewsPtr, sizeof(_ov_vu_view2), download},
    {"non-boned pre-lit", "ovEngineHardwareDownloadMatrices: the frame's non-boned view records are used up",
     ovEngineSetNonBonedViewMatrixLimit, 0x100000, &ovNonBonedEngineViewsPtr, sizeof(_ov_vu_view2), downloadPreLit},
    {"boned", "ovEngineHardwareDownloadMatrices: the frame's boned view records are used up",
     ovEngineSetBonedViewMatrixLimit, 0x200, &ovBonedEngineViewsPtr, sizeof(_ov_vu_view), download},
    {"instance", "ovBuildMatrixList: the frame's instance tables are used up", ovEngineSetInstancedObjectLimit, 0,
     &ovInstanceTablePtr, sizeof(_matrixInfoTable), drawInstance},
};

// What a refused draw must leave as it was: the frame's queue, every table
// cursor and the full table's records. A record written past the table would
// land on the next heap block's header, which the heap's checker reads.
struct FrameState {
  int tasks;
  _sceDmaTag* tags;
  uint8_t *nonBoned, *boned, *instances, *motion;
  uint32_t program;
  const uint8_t* tableEnd;
  std::vector<uint8_t> table;  // its two records

  explicit FrameState(const TableCase& c)
      : tasks(ovDmaBuild->numTasks),
        tags(ovEngineDmaTagPtr),
        nonBoned(ovNonBonedEngineViewsPtr),
        boned(ovBonedEngineViewsPtr),
        instances(ovInstanceTablePtr),
        motion(ovMotionInstanceTablePtr),
        program(ovEngineMicroCode),
        tableEnd(*c.cursor),
        table(tableEnd - 2 * c.recordBytes, tableEnd) {}
  void expectUnchanged(const TableCase& c, const char* after) const {
    EXPECT_EQ(ovDmaBuild->numTasks, tasks) << c.name << after;
    EXPECT_EQ(ovEngineDmaTagPtr, tags) << c.name << after;
    EXPECT_EQ(ovNonBonedEngineViewsPtr, nonBoned) << c.name << after;
    EXPECT_EQ(ovBonedEngineViewsPtr, boned) << c.name << after;
    EXPECT_EQ(ovInstanceTablePtr, instances) << c.name << after;
    EXPECT_EQ(ovMotionInstanceTablePtr, motion) << c.name << after;
    EXPECT_EQ(ovEngineMicroCode, program) << c.name << after;
    EXPECT_EQ(std::memcmp(tableEnd - 2 * c.recordBytes, table.data(), table.size()), 0)
        << c.name << after << ": written into the table";
    EXPECT_EQ(heapValidate(x_HeapState()), nullptr) << c.name << after;
  }
};

// Each guard, after a fresh start-up, in three frames (both members of the
// table pair and the first again), then in the first frame of two more
// start-ups, whose frames count from 0 again: two records fit, the third and
// every later draw of the frame are refused with one line, and nothing else
// moves.
TEST_F(ViewMatricesTest, FullTablesRefuseTheRestOfTheFrameWithOneLine) {
  for (int startUp = 0; startUp < 3; ++startUp) {
    for (const TableCase& c : kTables) {
      SCOPED_TRACE(testing::Message() << c.name << ", start-up " << startUp);
      ovEngineSetNonBonedViewMatrixLimit(1000);
      ovEngineSetBonedViewMatrixLimit(200);
      ovEngineSetInstancedObjectLimit(40);
      c.setLimit(2);
      ovEngineInit(0, nullptr);
      lines().clear();
      void* block = load(geoTileMesh(10));
      for (int f = 0; f < (startUp == 0 ? 3 : 1); ++f) {
        beginFrame3D(0, 0, 200);
        ovDisplaySetMode(c.mode);
        ovEngineResetMicroCode();
        ASSERT_TRUE(c.draw(block)) << "frame " << f;
        ASSERT_TRUE(c.draw(block)) << "frame " << f;
        ASSERT_EQ(x_MemBlockSize(*c.cursor - 2 * c.recordBytes), static_cast<int>(2 * c.recordBytes))
            << "the cursor ends the table and its heap block";
        const FrameState full(c);
        EXPECT_FALSE(c.draw(block)) << "frame " << f;
        full.expectUnchanged(c, ": the refused draw");
        EXPECT_EQ(printedWith(c.line), f + 1) << "frame " << f << ": one line";
        EXPECT_FALSE(c.draw(block));
        if (c.cursor != &ovInstanceTablePtr) ovEngineDrawGeometry(block);
        full.expectUnchanged(c, ": later draws");
        EXPECT_EQ(printedWith(c.line), f + 1) << "frame " << f << ": still one line";
        ovEngineEndFrame();
      }
      EXPECT_EQ(printedWith("used up"), printedWith(c.line) + printedWith("the frame's view records"))
          << "no other table ran out";
      ovDisplaySetMode(0);
    }
  }
}

// Instance matrices carry the block's uniform scale in their rotation rows;
// an instanced tile of half-size 10 stored at scale 2 covers 20 either side.
TEST_F(ViewMatricesTest, UniScaleInstanceGeoScalesTheRotationRowsOfEachMatrix) {
  void* block = load(geoTileMesh(10));
  static_cast<_FS_GEO_HEADER*>(block)->scaleXYZ = 2.0f;
  _matrix4 given[4];
  for (int i = 0; i < 4; ++i) {
    M4_Identity(&given[i]);
    M4_RotateZOn(&given[i], 0.25f * static_cast<float>(i));
    const _vector3d t = {3.0f * static_cast<float>(i), -1.5f, 300.0f + static_cast<float>(i)};
    M4_SetTranslation(&given[i], &t);
    given[i].M[0][3] = 0.5f;  // the fourth column scales with its row
  }
  _matrix4 m[4];
  std::memcpy(m, given, sizeof m);
  ovEngineSetUniScaleInstanceGeo(block, m, 3);
  for (int i = 0; i < 4; ++i) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        const float want = i < 3 && r < 3 ? 2.0f * given[i].M[r][c] : given[i].M[r][c];
        EXPECT_EQ(m[i].M[r][c], want) << "matrix " << i << " [" << r << "][" << c << "]";
      }
    }
  }
  std::memcpy(m, given, sizeof m);
  ovEngineSetUniScaleInstanceGeo(block, m, 0);
  ovEngineSetUniScaleInstanceGeo(nullptr, m, 4);
  ovEngineSetUniScaleInstanceGeo(block, nullptr, 4);
  EXPECT_EQ(std::memcmp(m, given, sizeof m), 0) << "nothing to scale, or nothing to scale by";

  struct Case {
    bool scaled;
    uint32_t at15;  // the pixel 15 units right of the instance's centre
  };
  for (const Case c : {Case{false, 0x000080u}, Case{true, 0x808080u}}) {
    _matrix4 at;
    M4_Identity(&at);
    const _vector3d t = {0, 0, 300};
    M4_SetTranslation(&at, &t);
    if (c.scaled) ovEngineSetUniScaleInstanceGeo(block, &at, 1);
    beginFrame3D();
    ovEngineDrawInstanceGeometry(block, &at, nullptr, 1);
    showFrame();
    EXPECT_EQ(pixelAt(0, 0, 300), 0x808080u) << (c.scaled ? "scaled" : "as stored");
    EXPECT_EQ(pixelAt(15, 0, 300), c.at15) << (c.scaled ? "scaled" : "as stored");
    EXPECT_EQ(pixelAt(25, 0, 300), 0x000080u) << (c.scaled ? "scaled" : "as stored");
  }
}

}  // namespace
