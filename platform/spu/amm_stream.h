// The audio-memory module's stream player: server 2 of "VDRN_AMM.IRX".
//
// It plays a playlist of ".STM" files (docs/formats.md) from the disc into
// the sound mix: per entry it checks the header, then reads the stream in
// 2,048-byte sectors as it plays, never more than 64 KiB ahead of the play
// position, into a ring in I/O-processor memory, resamples linearly to 48 kHz
// and adds frames x music volume to the sound processor's output, saturating
// (mix_clock.h's added mix). A song's end starts the next entry at once,
// wrapping, so a one-entry list loops without a gap. A missing or damaged
// stream or a failed read prints one line and moves on to the next entry;
// when no entry can be played the player stays silent.
//
// Functions (every call is answered at once; no reply data):
//   0 start: _astmInitData; takes the ring and notes where to write the
//     buffer-address record (`eeNotifyAddr`, a busAddr value; it writes 0:
//     the player mixes on the I/O processor and hands the main processor no
//     buffer, so the sizes are kept for the test hooks only).
//   2 pause, 3 resume: the play position holds while paused.
//   4 volumes: _astmVolumeRequest; music clamped to [0, 1], NaN 0; the
//     effects volume changes nothing.
//   5 effects stopped or resumed: nothing.
//   7 playlist: _astmPlaylist {count, I/O-processor address of `count`
//     64-byte names, ignored, busAddr of a _astmPlaylist the player keeps up
//     to date}; 0 or over 64 names, or a table outside its memory, is refused
//     with a line. It plays from entry 0; `nextEntry` is the entry playing.
//   8 control: _astmPlaylistCtl {0 skip by val (modulo the count), 1 set
//     song val (out of range: ignored, a line)}.
//   9 shut down: the streams stop and the ring is freed; a later 7 plays
//     without a new 0.
// Each call adds a line to the log for tests. One thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/host_allocator.h"

struct _astmInitData {
  uint32_t inSize;
  uint32_t inSizePadded;
  uint32_t outSize;
  uint32_t eeNotifyAddr;
};
static_assert(sizeof(_astmInitData) == 16, "the start record is 16 bytes");

struct _astmPlaylist {
  uint32_t nEntries;
  uint32_t entries;  // I/O-processor address of the name table
  uint32_t nextEntry;
  uint32_t eeNotifyAddr;
};
static_assert(sizeof(_astmPlaylist) == 16, "the playlist record is 16 bytes");

struct _astmFileStreamRequest {
  char fname[64];  // zero-padded; a name of 64 characters has no zero
};
static_assert(sizeof(_astmFileStreamRequest) == 64, "a playlist name is 64 bytes");

struct _astmVolumeRequest {
  float musicVol;
  float sfxVol;
  uint32_t pad[2];
};
static_assert(sizeof(_astmVolumeRequest) == 16, "the volume record is 16 bytes");

struct _astmPlaylistCtl {
  uint32_t cmd;  // 0 skip, 1 set song
  uint32_t val;
  uint64_t pad[2];
};
static_assert(sizeof(_astmPlaylistCtl) == 24, "the control record is 24 bytes");

// The record whose first word the player fills with a buffer address.
struct _anBufferInfo {
  uint32_t bufferAddr;
  uint32_t pad0;
  uint64_t pad[7];
};
static_assert(sizeof(_anBufferInfo) == 64, "the buffer record is 64 bytes");

constexpr uint32_t kAstmServerId = 2;
constexpr int kAstmStart = 0;
constexpr int kAstmPause = 2;
constexpr int kAstmResume = 3;
constexpr int kAstmVolume = 4;
constexpr int kAstmEffects = 5;
constexpr int kAstmPlaylist = 7;
constexpr int kAstmControl = 8;
constexpr int kAstmShutdown = 9;
constexpr uint32_t kAstmMaxEntries = 64;
constexpr uint32_t kAstmRingBytes = 64u << 10;  // the most read ahead of the play position

// Registers server 2 and the added mix (the module's start function calls it).
void astmStartServer();

// Adds `frames` 48 kHz stereo frames of the stream, times the music volume, to `mix`, saturating.
void astmMixInto(int16_t* mix, int frames);
// The same into wide frames, without saturating (the added mix: the limiter comes after it).
void astmMixIntoWide(int32_t* mix, int frames);

// --- test hooks ---
struct AstmState {
  bool started;           // function 0 seen (and not shut down)
  bool paused;
  bool playing;           // a stream is open and sounding
  int32_t entry;          // the entry playing, -1 none
  uint32_t entries;       // names in the list
  float musicVolume;
  uint64_t framesPlayed;  // source frames of the current stream played
  uint64_t bytesRead;     // stream bytes read into the ring
  uint64_t maxAhead;      // the most bytes ever read ahead of the play position
  int32_t starts;         // function 0 calls that started the player
  _astmInitData start;    // the record of the last function 0
};
AstmState astmState();
// One line per call and per event ("astm 0", "astm play 2 cdrom0:\AUDIO\ZEK.STM", ...),
// kept only while the log is on (off at start: a long run would keep every line).
const std::vector<HostString, HostAllocator<HostString>>& astmLog();
void astmClearLog();
void astmKeepLog(bool on);
// Back to power-on (a reboot): no list, not started, the ring forgotten.
void astmReset();
