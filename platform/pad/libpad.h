// The pad library: up to eight pads read from a PadSource (pad_source.h).
//
// Pads are numbered port x 4 + slot (ports 0-1, slots 0-3); slots 1-3 of a
// port exist only behind a multitap (libmtap.h), so without one only pads 0
// and 4 ever connect. A port opened with scePadPortOpen is polled by
// scePadGetState, which asks the source at the kernel's current vertical
// blank: 0 while nothing is plugged in, 2 on the first poll after a pad is
// plugged (or changes kind), 6 (stable) from then on. A pad reports controller
// ids {4} (digital) or {4, 7} (analog, dual-stick); it works as id 4 until
// scePadSetMainMode picks 7, and drops back to 4, without pressure mode, when
// it is unplugged. Every pad has two motors. Pressure mode can be entered on an
// analog pad in mode 7 whose source reports pressure.
//
// scePadRead fills 32 bytes: 0 status (0 = ok); 1 the id in the high nibble and
// the payload in half-words in the low one (0x41 digital, 0x73 analog, 0x79
// analog with pressure); 2-3 the buttons, active low (byte 2 select, L3, R3,
// start, up, right, down, left from bit 0; byte 3 L2, R2, L1, R1, triangle,
// circle, cross, square); in mode 7 4-7 the sticks RX, RY, LX, LY; with
// pressure 8-19 the pressures of right, left, up, down, triangle, circle,
// cross, square, L1, R1, L2, R2; the rest 0.
//
// Every call fails (0; state 0) until "PADMAN.IRX" is loaded on the I/O
// processor. One thread only.
#pragma once

#include <cstdint>

#include "platform/pad/pad_source.h"

constexpr int kPadStateDisconnected = 0;
constexpr int kPadStateFindController = 2;
constexpr int kPadStateStable = 6;
constexpr int kPadInfoModeCurrentId = 1;
constexpr int kPadInfoModeIdTable = 4;
constexpr int kPadIdDigital = 4;
constexpr int kPadIdAnalog = 7;
constexpr int kPadMotorCount = 2;
constexpr int kPadDataBytes = 32;
constexpr int kPadBufferBytes = 256;

// Closes every port and forgets every pad's mode; 1.
int scePadInit(int mode);
// Opens a port for reading into a 64-byte-aligned buffer of kPadBufferBytes; 1, or 0 for
// a bad port or slot, a misaligned or null buffer, or a port already open.
int scePadPortOpen(int port, int slot, void* buffer);
int scePadGetState(int port, int slot);
// Fills kPadDataBytes of `data`; 1, or 0 (data untouched) when the pad is not connected.
int scePadRead(int port, int slot, unsigned char* data);
// term 1: the current id (0 when not connected); term 4: offs -1 the number of ids,
// else id `offs` (-1 past the end). Other terms give 0.
int scePadInfoMode(int port, int slot, int term, int offs);
// Switches to id table entry `offs`; 1, or 0 when the pad is not stable or the entry missing.
int scePadSetMainMode(int port, int slot, int offs, int lock);
// actno -1: the number of motors; else 0.
int scePadInfoAct(int port, int slot, int actno, int term);
int scePadSetActAlign(int port, int slot, const unsigned char* data);
// Sets the motors from data[0..1]; 1, or 0 when not stable or not aligned.
int scePadSetActDirect(int port, int slot, const unsigned char* data);
int scePadInfoPressMode(int port, int slot);
int scePadEnterPressMode(int port, int slot);

// --- platform side and test hooks ---

// Chooses the source (the caller keeps it); null: an IdlePadSource.
void padSetSource(PadSource* source);
PadSource* padSource();
// The motor values last sent to pad port x 4 + slot (2 bytes), 0 when out of range.
uint8_t padMotor(int pad, int motor);
