#include "game/ai/ai_block_dm.h"

#include <cmath>

#include "game/ai/ai_precalc.h"

float CAIBlockDM::createOrders(CAIControlPacket& packet, CAIPreCalc& pre) {
  const qmVector3d& P = pre.bikeInfo.bikePos;
  const qmVector3d& V = pre.bikeInfo.bikeVel;
  const float S = std::sqrt(V * V);
  CAIPreCalc::basicBikeInfo other;
  if (pre.inAir() || S == 0.0f || !pre.firstBike(other)) return 0.0f;
  const qmVector3d d = V * (1.0f / S);
  const qmVector3d q{d.z, 0.0f, -d.x};
  do {
    const qmVector3d& O = other.bikePos;
    const qmVector3d& W = other.bikeVel;
    const qmVector3d r = O - P;
    const float L = std::sqrt(r * r);
    const float f = r * d;
    // From V itself rather than its unit vector: a rival exactly as fast as the rider gives g = 0, not a
    // rounding error above it.
    const float w = (V * W) / S;
    const float g = S - w;
    if (!(L < 1000.0f && f < -300.0f && w > 1500.0f && g > 0.0f && g < 500.0f)) continue;
    const float wl = std::sqrt(W * W);
    const qmVector3d A = O + W * 0.5f + W * (1000.0f / wl);
    const qmVector3d B = A - P;
    if ((q * r) * (q * B) > 0.0f) {
      packet.speed = 100;
      packet.moveVec = B;
      packet.tolerance = 0.001f;
      return 0.004f * (500.0f - g);
    }
  } while (pre.nextBike(other));
  return 0.0f;
}
