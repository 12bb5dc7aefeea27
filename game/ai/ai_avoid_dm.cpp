#include "game/ai/ai_avoid_dm.h"

#include <algorithm>
#include <cmath>

#include "game/ai/ai_precalc.h"

namespace {

constexpr float kSqueeze = 6.0f;
constexpr int32_t kSqueezeSpeed = 50;
// Below this speed (speed units: the bike's least turning speed, 5 km/h) a
// rider cannot steer round a rival, and braking for one only stalls it: two
// riders side by side on the grid, or picking themselves up after a crash
// together, each braked for the other every other picture and crept along
// for the rest of the race. A creeping bike's velocity (often backwards as it
// settles) is no heading to read threats along either.
constexpr float kStandingSpeed = 100.0f * 5.0f / 2.16f;

}  // namespace

float CAIAvoidDM::createOrders(CAIControlPacket& packet, CAIPreCalc& pre) {
  if (pre.inAir()) return 0.0f;
  float best = -1.0f;
  const qmVector3d& P = pre.bikeInfo.bikePos;
  const qmVector3d& V = pre.bikeInfo.bikeVel;
  const float S = std::sqrt(V * V);
  CAIPreCalc::basicBikeInfo other;
  if (S < kStandingSpeed || !pre.firstBike(other)) return best;

  const qmVector3d d = V * (1.0f / S);
  qmVector3d bestSide{0.0f, 0.0f, 0.0f};
  bool riderFirst = false, rivalFirst = false;
  do {
    const qmVector3d& O = other.bikePos;
    const qmVector3d& W = other.bikeVel;
    const float c = d * W;
    const float R0 = 500.0f + std::fabs(S - c);
    qmVector3d r = O - P;
    float L = std::sqrt(r * r);

    const float cross = d.z * W.x - d.x * W.z;
    if (c > 0.0f && std::fabs(cross) > 0.01f) {
      const float t = (d.x * r.z - d.z * r.x) / cross;
      if (t > 0.1f) {
        const qmVector3d X{O.x + t * W.x, O.y, O.z + t * W.z};
        const float s = std::fabs(d.x) > 0.5f ? (X.x - P.x) / V.x : (X.z - P.z) / V.z;
        const float gap = std::fabs(s - t);
        if (gap < 800.0f / S && s * S < L && t < 1.0f && L > 0.0f) {
          const float scale = (s < t ? S : -S) * gap / L;
          r = r * scale + d;
          (s < t ? riderFirst : rivalFirst) = true;
          L = std::sqrt(r * r);
        }
      }
    }

    const float f = r * d;
    float p;
    if (L < 0.5f * R0) {
      p = 3.0f;
    } else {
      const float D = R0 * static_cast<float>(pre.difficulty + 1);
      p = 3.0f * (D - std::fabs(f)) / D;
      if (D - std::fabs(f) < 0.0f && f > 0.96f * L && f < 0.5f * S) p = 3.0f * (0.5f * S - f) / (0.5f * S);
    }
    const float aside = std::sqrt(std::max(L * L - f * f, 0.0f));
    if (p <= 0.0f || f <= -200.0f || aside >= 300.0f) continue;

    qmVector3d q{d.z, 0.0f, -d.x};
    if (q * r > 0.0f) q = q * -1.0f;
    if (std::fabs(f) < 300.0f) p *= 2.0f;
    if (best > 2.0f && p > 2.0f && q * bestSide < 0.0f) {
      // Squeezed from both sides: hold the line and let the gap open.
      packet.moveVec = pre.bikeInfo.bikeFor;
      packet.speed = kSqueezeSpeed;
      return kSqueeze;
    }
    if (p > best) {
      best = p;
      bestSide = q;
    }
  } while (pre.nextBike(other));

  if (best > 0.0f) {
    packet.aiFlags |= kAiAltLine;
    packet.moveVec = bestSide;
    packet.speed = riderFirst ? 100 : rivalFirst ? 0 : static_cast<int32_t>(100.0f / best);
  }
  return best;
}
