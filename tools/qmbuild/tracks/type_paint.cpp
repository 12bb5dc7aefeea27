#include "tools/qmbuild/tracks/type_paint.h"

#include <cmath>

#include "game/world/terrain_type.h"
#include "tools/qmbuild/tracks/open_sections.h"

namespace tracks {

uint8_t trackCodeAt(const TrackPlan& plan, double x, double z) {
  const TrackKind& kind = *plan.kind;
  double s, offset;
  if (!plan.nearLine(x, z) || !plan.line.projectNear(x, z, kWideHalfWidth + kBorderWidth, s, offset))
    return kind.border;
  s = plan.wrap(s);
  const double half = plan.halfWidthAt(s), across = std::fabs(offset);
  // In the stadium a strip reaches on past the border (as far as the start
  // zone's paint): a rider running wide out of a tight turn still crosses it,
  // where he would otherwise miss it and have to turn back for it.
  const double stripReach = kind.type == TRACKTYPE_INDOOR ? kWideHalfWidth + kBorderWidth : half + kBorderWidth;
  if (across < stripReach)
    for (size_t n = 0; n < plan.checkpoints.size(); ++n)
      if (s >= plan.checkpoints[n] && s < plan.checkpoints[n] + kStripThickness) return uint8_t(checkpoint0 + n);
  if (across >= half + kBorderWidth) return kind.border;
  if (across >= half) return kind.border;
  if (const JumpPlan* j = plan.jumpAt(s)) {
    if (s < j->face0) return j->preloadCode;
    if (s < j->table0) return j->faceCode;
    if (s >= j->landing0 && s < j->landing1) return j->landingCode;  // a drop's climb out is plain track
  }
  if (s >= plan.holeShot0 && s < plan.holeShot1) return holeShot;
  if (s >= plan.nitro0 && s < plan.nitro1) return nitroOK;
  if (washShare(plan, x, z) > 0.0) return sand;  // a wash's bed: loose sand whatever the track's surface
  return plan.within(s, plan.startStraight0, plan.startStraight1) ? kind.startSurface : kind.surface;
}

}  // namespace tracks
