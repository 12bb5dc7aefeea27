// The rider's and the bike's motion (sub-file of the common master) for each
// stunt, in stuntName order; kNoStuntMotion where the bike keeps its pose.
// Every racer's CRiderAttributes stunt lists are filled from this table.
#pragma once

#include <cstdint>

#include "game/records/attributes.h"
#include "game/records/stunt_tree.h"

constexpr uint16_t kNoStuntMotion = 0xffff;

constexpr uint16_t kStuntMotions[STUNT_NUM_STUNTS][2] = {
    {49, kNoStuntMotion}, {37, 38},           {28, kNoStuntMotion}, {33, 34}, {23, kNoStuntMotion},
    {25, kNoStuntMotion}, {27, kNoStuntMotion}, {30, kNoStuntMotion}, {35, 36}, {32, kNoStuntMotion},
    {51, 52},           {26, kNoStuntMotion}, {55, 56},           {57, 58}, {29, kNoStuntMotion},
    {31, kNoStuntMotion}, {53, 54},           {45, 46},           {24, kNoStuntMotion}, {61, 62},
    {47, 48},           {39, 40},           {43, 44},           {41, 42}, {39, 40},
    {59, 60}};

// Fills the rider's and the bike's stunt lists from kStuntMotions.
inline void giveStuntMotions(CRiderAttributes& a) {
  a.riderStuntList.clear();
  a.bikeStuntList.clear();
  for (const auto& motions : kStuntMotions) {
    a.riderStuntList.push_back(motions[0]);
    a.bikeStuntList.push_back(motions[1]);
  }
}
