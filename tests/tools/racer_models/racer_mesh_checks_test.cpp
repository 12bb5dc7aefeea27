// The model writer's checks on meshes that break them, and the rider and bike
// models the common master file holds passing them: bones in the skeleton,
// weights two shares of one, s and t on the sheet, unit normals, closed
// surfaces wound one way; and the triangle count the budget notes quote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qmbuild/common/racer_mesh_checks.h"
#include "tools/qmbuild/common/racer_shapes.h"
#include "tools/qmbuild/common/rider_bike_models.h"

namespace {

namespace shapes = qmbuild::shapes;

// A lit, skinned unit box on a two-bone skeleton: closed, 12 triangles.
GeoMesh boxMesh() {
  GeoMesh mesh;
  mesh.lit = true;
  mesh.bones.resize(2);
  mesh.materials.resize(1);
  shapes::addAxisBox(mesh.materials[0], {0, 0, 0}, {1, 1, 1}, shapes::blend(0, 1, 0.25f), {0, 0, 1, 1});
  return mesh;
}

TEST(RacerMeshChecks, ABoxPassesAndBreakingItFailsTheCheckThatNamesTheFault) {
  const GeoMesh good = boxMesh();
  std::string error;
  EXPECT_TRUE(qmbuild::checkSkinnedMesh(good, &error)) << error;
  EXPECT_TRUE(qmbuild::checkClosedMesh(good, &error)) << error;
  EXPECT_EQ(qmbuild::meshTriangles(good), 12u);

  struct Case {
    const char* what;
    void (*breakIt)(GeoMesh&);
    bool skinned, closed;
  };
  const Case cases[] = {
      {"a face missing", [](GeoMesh& m) { m.materials[0].runs.pop_back(); }, true, false},
      {"a face wound the wrong way",
       [](GeoMesh& m) { std::swap(m.materials[0].runs[0].vertices[0], m.materials[0].runs[0].vertices[1]); }, true,
       false},
      {"a bone past the skeleton", [](GeoMesh& m) { m.materials[0].runs[2].vertices[1].boneB = 2; }, false, true},
      {"weights that do not share one", [](GeoMesh& m) { m.materials[0].runs[3].vertices[2].weight = 1.5f; }, false,
       true},
      {"a negative weight", [](GeoMesh& m) { m.materials[0].runs[3].vertices[2].weight = -0.1f; }, false, true},
      {"s off the sheet", [](GeoMesh& m) { m.materials[0].runs[4].vertices[0].s = 1.2f; }, false, true},
      {"a normal not of unit length", [](GeoMesh& m) { m.materials[0].runs[5].vertices[3].normal[0] = 3; }, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeoMesh m = boxMesh();
    c.breakIt(m);
    error.clear();
    EXPECT_EQ(qmbuild::checkSkinnedMesh(m, &error), c.skinned);
    EXPECT_EQ(qmbuild::checkClosedMesh(m, &error), c.closed);
    if (!c.skinned || !c.closed) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(RacerMeshChecks, StripsAreReadAsTheRendererReadsThemAndRepeatedPointsDrawNothing) {
  // A strip of 5 vertices draws 3 triangles; one whose last two points coincide draws 2.
  GeoMesh m;
  m.materials.resize(1);
  GeoRun run;
  run.strip = true;
  for (int i = 0; i < 5; ++i) {
    GeoVertex v{};
    v.pos[0] = static_cast<float>(i / 2);
    v.pos[1] = static_cast<float>(i % 2);
    run.vertices.push_back(v);
  }
  m.materials[0].runs.push_back(run);
  EXPECT_EQ(qmbuild::meshTriangles(m), 3u);
  m.materials[0].runs[0].vertices[4] = m.materials[0].runs[0].vertices[3];
  EXPECT_EQ(qmbuild::meshTriangles(m), 2u);
}

TEST(RacerMeshChecks, EveryRiderAndBikeModelIsClosedAndSkinnedWithinItsSkeleton) {
  for (uint32_t index = qmbuild::kCommonBikeLow; index <= qmbuild::kCommonRiderShadow; ++index) {
    SCOPED_TRACE(index);
    const GeoMesh mesh = qmbuild::riderBikeMesh(index);
    std::string error;
    EXPECT_TRUE(qmbuild::checkSkinnedMesh(mesh, &error)) << error;
    EXPECT_TRUE(qmbuild::checkClosedMesh(mesh, &error)) << error;
    // Some vertices are shared by two bones: the joints bend without tearing.
    bool shared = false;
    for (const GeoMaterial& m : mesh.materials)
      for (const GeoRun& run : m.runs)
        for (const GeoVertex& v : run.vertices) shared = shared || (v.boneA != v.boneB && v.weight > 0.1f);
    if (index >= qmbuild::kCommonRiderLow) {
      EXPECT_TRUE(shared);
    }
  }
}

TEST(RacerMeshChecks, FinerLevelsDrawMoreTriangles) {
  const uint32_t bike[3] = {qmbuild::kCommonBikeLow, qmbuild::kCommonBikeMid, qmbuild::kCommonBikeDetailed};
  const uint32_t rider[3] = {qmbuild::kCommonRiderLow, qmbuild::kCommonRiderMid, qmbuild::kCommonRiderDetailed};
  for (const uint32_t* levels : {bike, rider}) {
    EXPECT_LT(qmbuild::meshTriangles(qmbuild::riderBikeMesh(levels[0])),
              qmbuild::meshTriangles(qmbuild::riderBikeMesh(levels[1])));
    EXPECT_LT(qmbuild::meshTriangles(qmbuild::riderBikeMesh(levels[1])),
              qmbuild::meshTriangles(qmbuild::riderBikeMesh(levels[2])));
  }
}

}  // namespace
