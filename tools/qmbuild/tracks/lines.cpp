#include "tools/qmbuild/tracks/lines.h"

#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/world/spline_block.h"

namespace tracks {

bool trackLineBlock(const TrackPlan& plan, std::vector<uint8_t>& out, std::string* error) {
  const int tiles = plan.kind->tilesASide * plan.kind->tilesASide;
  std::vector<qmbuild::SplineRecord> records(9);
  for (int line = 0; line < 9; ++line) {
    qmbuild::SplineRecord& r = records[size_t(line)];
    r.present = true;
    r.loopConnect = 1;
    const double offset = line >= 1 && line <= 6 ? (line % 2 == 1 ? 150.0 : -150.0) : 0.0;
    for (int i = 0; i <= plan.points + 1; ++i) {
      const double s = double(i) * plan.spacing;
      double x, z;
      plan.line.at(s, offset, x, z);
      const float w = plan.line.onArc(plan.wrap(s)) ? 70.0f : 100.0f;
      r.points.push_back(
          qmbuild::toFileUnits(float(x), float(-groundHeight(plan, x, z)), float(z), w, float(kGridSize), tiles));
    }
  }
  records[0].lapWayPoint = kLapWayPoint;
  records[0].startLapped = true;
  return qmbuild::writeSplineBlock(records, float(kGridSize), tiles, out, error);
}

}  // namespace tracks
