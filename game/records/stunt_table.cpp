/*
 * Holds the stunt data as four parallel arrays sharing one row index, so a row added or moved in
 * one must be added or moved in the others. A row's animation number is the row plus 23: row 8,
 * Look Ma, No Hands, is animation 31.
 */
#include "game/records/stunt_table.h"

// Rows: see the header. Points are before repeats (each earlier scoring of the same stunt takes 100 off).
const char stuntNames[kStuntRows][100] = {
    "Superman Look Back",
    "Cliffhanger",
    "Fender Grab",
    "Cat Walk",
    "Look Ma, Nothing",
    "Saran Wrap",
    "Lazy Boy",
    "Dravik",
    "Look Ma, No Hands",
    "Heel Clicker",
    "Whip It Good",
    "Whip It Good - BIKE",
    "Nac Nac",
    "Nac Nac - BIKE",
    "No Foot CanCan",
    "No Foot CanCan - BIKE",
    "Backflip",
    "BackFlip - BIKE",
    "Kickin 360",
    "360 - BIKE",
    "Barrel Roll",
    "Barrel Roll - BIKE",
    "Vornattack",
    "VornAttack - BIKE",
    "Kiss Of Death",
    "Kiss Of Death - BIKE",
    "Barhop",
    "BarHop - BIKE",
    "Kelvask",
    "Kelvask - BIKE",
    "Indian Air",
    "Indian Air - BIKE",
    "Cat Nac",
    "Cat Nac - BIKE",
    "Superman Fender Grab",
    "Superman - BIKE",
    "1 hand Superman",
    "1 hand Superman - BIKE",
    "Crack Nac",
    "Crack Nac - BIKE",
};

// A rider row and the bike row after it carry the same points.
const int32_t stuntPointValue[kStuntRows] = {
    500,  800,  500,  800,  500,  500,  900, 1000, 400, 700, 400,  400,  700, 700, 500, 500, 1300, 1300, 1500, 1500,
    1500, 1500, 1100, 1100, 1300, 1300, 500, 500,  900, 900, 1000, 1000, 900, 900, 600, 600, 700,  700,  800,  800,
};

// Zero for rows 3, 5, 7 and 9 and for the flips and spins in rows 16 to 21.
const uint8_t stuntCanHold[kStuntRows] = {
    1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0,
    0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

// Set for rows 8, 14, 15, 26 and 27; both halves of a pair agree.
const uint16_t stuntCanLand[kStuntRows] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
