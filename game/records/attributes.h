// A racer's attribute levels and the built-in tables they are chosen from.
//
// CBikeAttributes and CRiderAttributes hold the levels of the chosen bike and
// rider (the bike derives its riding parameters from them); the racer set-up
// copies them from qmBikeAttributes and qmRiderAttributes, whose field orders
// differ from the records'. The tables are indexed by the race options'
// `bike` and `rider` choices and are the only copy of these values.
#pragma once

#include <cstdint>
#include <vector>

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

  int32_t jumping;    // 1-5
  int32_t cornering;  // 1-5
  int32_t stability;  // 1-7
  int32_t stunt;      // 1-5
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
