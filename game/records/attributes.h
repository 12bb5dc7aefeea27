// A racer's attribute levels and the built-in tables they are chosen from.
//
// CBikeAttributes and CRiderAttributes hold the levels of the chosen bike and
// rider (the bike derives its riding parameters from them); the racer set-up
// copies them from qmBikeAttributes and qmRiderAttributes, whose field orders
// differ from the records'. The tables are indexed by the race options'
// `bike` and `rider` choices and are the only copy of these values.
//
// CareerSkills are a career rider's four skills, bought with ability points;
// the front end hands them to the race in the options' careerRiderStats and
// the racer set-up gives them to the career rider alone. Each one scales one
// of the bike's own tuning numbers on top of what the table levels give
// (PhysBike::setAttributes): level 1 leaves the number exactly as in a
// single race, each level above it adds 5 %, level 5 adds 20 % and no level
// adds more.
#pragma once

#include <cstdint>
#include <vector>

class CGameOptions;

struct CareerSkills {
  int32_t jumping = 1;    // the pre-load's lift at take-off
  int32_t cornering = 1;  // corneringPercent: the turn's yaw rate and lean
  int32_t stability = 1;  // the landing impact the bike takes before it crashes
  int32_t stunt = 1;      // how fast a stunt's motion plays
};

constexpr int32_t kCareerSkillTop = 5;
constexpr float kCareerSkillStep = 0.05f;  // the share of the base number each level above 1 adds

// 1 + 0.05 x (level - 1) with the level held to 1..5: exactly 1.0 at level 1
// (and for any level below it, such as the zeros of a race that is no career
// race), 1.2 at level 5 and above.
float careerSkillScale(int32_t level);

// Where the skills sit in the options' careerRiderStats (the fifth word is unused, 0).
enum CareerRiderStat : int { CAREER_STAT_JUMPING = 0, CAREER_STAT_CORNERING, CAREER_STAT_STABILITY, CAREER_STAT_STUNT };

// The career rider's skills from the options: those of careerRiderStats in a
// career race (isCareer, not a demo), level 1 in every other race.
CareerSkills careerSkillsFromOptions(const CGameOptions& options);

class CBikeAttributes {
 public:
  CBikeAttributes();

  int32_t acceleration;  // 1-3, also the engine sound class (125, 250, 400 cc)
  int32_t topSpeed;      // 1-3
  int32_t suspension;    // 1-3
  int32_t traction;      // 1-3
};

class CRiderAttributes {
 public:
  CRiderAttributes();

  int32_t jumping;      // 1-5
  int32_t cornering;    // 1-5
  int32_t stability;    // 1-7
  int32_t stunt;        // 1-5
  CareerSkills career;  // level 1 but for a career race's career rider
  // Indexed by stuntName: the bike's and the rider's animation number for the stunt; 0xFFFF when there is none.
  std::vector<uint16_t> bikeStuntList;
  std::vector<uint16_t> riderStuntList;
};

struct _QmRiderAttributes {
  uint8_t stability;  // 1-7
  uint8_t cornering;  // 1-5
  uint8_t jumping;    // 1-5
  uint8_t stunt;      // 1-5
  uint32_t stunts;    // 0 for every rider
  uint32_t bike;      // the rider's own bike kind, an index into qmBikeAttributes
  char name[20];      // zero-terminated
};

struct _QmBikeAttributes {
  uint8_t acceleration;  // 1-3
  uint8_t topspeed;      // 1-3
  uint8_t traction;      // 1-3
  uint8_t suspension;    // 1-3
};

constexpr int kQmRiders = 9;
constexpr int kQmBikes = 12;
extern const _QmRiderAttributes qmRiderAttributes[kQmRiders];
extern const _QmBikeAttributes qmBikeAttributes[kQmBikes];
