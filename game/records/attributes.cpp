#include "game/records/attributes.h"

#include "game/records/game_options.h"

CBikeAttributes::CBikeAttributes() : acceleration(0), topSpeed(0), suspension(0), traction(0) {}

CRiderAttributes::CRiderAttributes() : jumping(0), cornering(0), stability(0), stunt(0) {}

float careerSkillScale(int32_t level) {
  if (level <= 1) return 1.0f;
  if (level > kCareerSkillTop) level = kCareerSkillTop;
  return 1.0f + kCareerSkillStep * static_cast<float>(level - 1);
}

CareerSkills careerSkillsFromOptions(const CGameOptions& options) {
  CareerSkills k;
  if (options.isCareer == 0 || options.demoMode != 0) return k;
  // The options are a plain record: a word outside 1..5 is held to the nearer end.
  const auto level = [&](CareerRiderStat at) {
    const uint32_t v = options.careerRiderStats[at];
    return v < 1 ? 1 : v > static_cast<uint32_t>(kCareerSkillTop) ? kCareerSkillTop : static_cast<int32_t>(v);
  };
  k.jumping = level(CAREER_STAT_JUMPING);
  k.cornering = level(CAREER_STAT_CORNERING);
  k.stability = level(CAREER_STAT_STABILITY);
  k.stunt = level(CAREER_STAT_STUNT);
  return k;
}

// Every rider trades one strength for another: a steady rider corners and
// jumps less well, a stunt rider is less steady. Riders 0 and 1 are the two
// players' defaults and ride bikes 0 and 1.
const _QmRiderAttributes qmRiderAttributes[kQmRiders] = {
    // stability, cornering, jumping, stunt, stunts, bike, name
    {4, 3, 3, 3, 0, 0, "Dale Harker"},    // all-rounder
    {3, 4, 3, 3, 0, 1, "Mika Sorensen"},  // corners
    {6, 2, 3, 2, 0, 4, "Rex Cantrell"},   // steady
    {2, 3, 4, 5, 0, 8, "Jolie Vance"},    // stunts
    {5, 4, 2, 2, 0, 5, "Tomas Brell"},    // steady, corners
    {3, 5, 3, 2, 0, 9, "Kip Landry"},     // corners best
    {7, 2, 2, 1, 0, 10, "Otto Greaves"},  // steadiest
    {1, 3, 5, 4, 0, 6, "Suki Marr"},      // jumps best
    {4, 2, 4, 4, 0, 11, "Wes Okafor"},    // jumps and stunts
};

// Four bikes of each engine class (acceleration 1: 125 cc, 2: 250 cc, 3: 400 cc);
// within a class the other three levels are spread so no two bikes match.
const _QmBikeAttributes qmBikeAttributes[kQmBikes] = {
    // acceleration, topspeed, traction, suspension
    {1, 1, 2, 3}, {1, 2, 3, 1}, {1, 3, 1, 2}, {1, 2, 2, 2},  //
    {2, 1, 3, 2}, {2, 2, 1, 3}, {2, 3, 2, 1}, {2, 2, 2, 2},  //
    {3, 1, 2, 2}, {3, 2, 3, 1}, {3, 3, 1, 3}, {3, 3, 3, 2},
};
