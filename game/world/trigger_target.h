// What a trigger object (pickup, target jump or landing area) writes into the
// bike that touches it. The world knows no bikes: the bike module installs
// `triggerTargetLookup`, which answers the addresses of a bike's counters and
// event flags, or an empty target for anything that is not a bike (a crash
// body, a loose track object). Without a lookup nothing is a bike.
#pragma once

#include <cstdint>

class CModelObject;

struct TriggerTarget {
  int32_t* pickupsFound = nullptr;
  uint8_t* inTargetJumpArea = nullptr;
  uint8_t* inTargetLandArea = nullptr;
  uint32_t* flags = nullptr;  // the bike's event bits for this update

  // True for a bike: every address is filled.
  bool isBike() const {
    return pickupsFound != nullptr && inTargetJumpArea != nullptr && inTargetLandArea != nullptr && flags != nullptr;
  }
};

using TriggerTargetLookup = TriggerTarget (*)(CModelObject* object);

inline TriggerTargetLookup triggerTargetLookup = nullptr;

// The lookup's answer for object; empty without a lookup or for a null object.
inline TriggerTarget triggerTargetOf(CModelObject* object) {
  if (triggerTargetLookup == nullptr || object == nullptr) return {};
  return triggerTargetLookup(object);
}
