#include "game/records/attributes.h"

CBikeAttributes::CBikeAttributes() : acceleration(0), topSpeed(0), suspension(0), traction(0) {}

CRiderAttributes::CRiderAttributes() : jumping(0), cornering(0), stability(0), stunt(0) {}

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
