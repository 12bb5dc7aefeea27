/*
 * Runs the sound side of each picture and passes music commands to the stream player on the I/O
 * processor. Init binds the server once for all views, and every command then goes through call,
 * which drops it silently while there is no player. Commands are also noted in the view's own
 * fields and log, so those stay meaningful without a player. The addresses given to the player
 * point at static members, which outlive any single view.
 */
#include "game/sound/console_sound_view.h"

#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/sound/sound.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/mixer.h"
#include "game/sound/sound_object.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/iop_modules.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/interrupts.h"
#include "platform/spu/sdr_remote.h"

namespace {

constexpr int kBindRounds = 100;
constexpr int kBindPolls = 10000;
constexpr uint32_t kOutSize = 0x2000;

// A binding counts only while the server entry is active and carries the same command number as
// the client.
bool bound(const sceSifClientData& c) { return c.serve != nullptr && c.serve->active && c.serve->command == c.command; }

std::string withValue(const char* name, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %.2f", name, static_cast<double>(value));
  return text;
}

}  // namespace

// The next Init starts over with binding and the player's start; initCount is left alone.
void CPS2SoundView::forgetBinding() {
  started = false;
  gaveUp = false;
  rpcBinding = {};
  nextTransferDest = {};
  playlistInfo = {};
}

CPS2SoundView::CPS2SoundView(CAudioMemoryManager* amm) : CSoundView(amm), ps2amm(amm), outputBuffer(4, 1) {
  Init();
}

// The player is told to shut down before its name table is freed. started stays set, so a later
// view neither binds nor sends the start again.
CPS2SoundView::~CPS2SoundView() {
  call(kAstmShutdown, nullptr, 0);
  // The player copied the names when the list loaded; the last table goes with the view.
  if (playlistBlock != 0) sceSifFreeIopHeap(playlistBlock);
  playlistBlock = 0;
}

// At worst this polls 100 x 10,000 = 1,000,000 times. gaveUp then spares every later view the same
// wait.
void CPS2SoundView::Init() {
  ++initCount;
  if (started || gaveUp) return;
  sceSifInitRpc(0);
  bool ok = bound(rpcBinding);
  for (int round = 0; round < kBindRounds && !ok; ++round) {
    sceSifBindRpc(&rpcBinding, kAstmServerId, 0);
    for (int poll = 0; poll < kBindPolls && !ok; ++poll) ok = bound(rpcBinding);
  }
  if (!ok) {
    gaveUp = true;
    x_printf("CPS2SoundView: VDRN_AMM.IRX's stream player does not answer; no music\n");
    return;
  }
  FlushCache(0);
  _astmInitData init{};
  // Reads outputBuffer, so the constructor may call Init only after its members are built.
  init.inSize = 2 * static_cast<uint32_t>(outputBuffer.len);
  init.outSize = kOutSize;
  init.eeNotifyAddr = busAddr(&nextTransferDest);
  // Must be set before the call below, because call sends nothing while started is false.
  started = true;
  call(kAstmStart, &init, sizeof init);
}

// Mode 0 without an end function waits for the server to finish, so callers can pass structures
// from their own stack. No reply is read and no failure is reported.
void CPS2SoundView::call(int function, void* data, int bytes) {
  if (!started || !bound(rpcBinding)) return;
  sceSifCallRpc(&rpcBinding, static_cast<uint32_t>(function), 0, data, bytes, nullptr, 0, nullptr, nullptr);
}

int CPS2SoundView::insertObject(CSoundObject* object) {
  if (object == nullptr) return -1;
  log.push_back("insertObject " + std::string(object->className()) + " " + std::to_string(object->modelObjectId) +
                withValue(" volume", object->volume));
  return CSoundView::insertObject(object);
}

// Mixers are run in the order they were added, both for mix and for prepare.
void CPS2SoundView::addMixer(CMixer* mixer) {
  mixers.push_back(mixer);
  log.emplace_back("addMixer");
}

// Both run every picture: counted, not logged.
void CPS2SoundView::render() {
  ++renders;
  CSoundView::render();
  ovSoundMaintenance();
  for (CMixer* m : mixers) m->mix();
  // A null manager or one of another type fails the cast and is simply skipped.
  if (auto* manager = dynamic_cast<CPS2AudioMemoryManager*>(ps2amm)) manager->cleanupRequests();
}

void CPS2SoundView::update(float time) {
  ++updates;
  CSoundView::update(time);
  for (CMixer* m : mixers) m->prepare();
  // Comes last so that fetches queued earlier in this update go out in the same call.
  if (auto* manager = dynamic_cast<CPS2AudioMemoryManager*>(ps2amm)) manager->processRequests();
}

// The names and the log line are recorded before the player is considered. A null table or a count
// of 0 or less gives an empty list.
void CPS2SoundView::setPlaylist(int n, const char* const* names) {
  playlist.clear();
  std::string line = "setPlaylist " + std::to_string(n);
  const int count = names != nullptr && n > 0 ? n : 0;
  std::vector<_astmFileStreamRequest> table(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = names[i] != nullptr ? names[i] : "";
    playlist.emplace_back(name);
    line += " ";
    line += name;
    std::memset(table[static_cast<size_t>(i)].fname, 0, sizeof table[0].fname);
    // strncpy fills the whole field: a 70-character name loses its last 6 characters and has no
    // ending zero, so a reader must stop at the field's width.
    std::strncpy(table[static_cast<size_t>(i)].fname, name, sizeof table[0].fname);
  }
  log.push_back(std::move(line));
  song = 0;
  // An empty list sends nothing, so the player's list and its block stay as they were.
  if (!started || count == 0) return;
  // One name table at a time: the previous list's block goes back before the new one is taken.
  if (playlistBlock != 0) sceSifFreeIopHeap(playlistBlock);
  const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(_astmFileStreamRequest);
  playlistBlock = sceSifAllocIopHeap(bytes);
  if (playlistBlock == 0) {
    x_printf("CPS2SoundView: no I/O-processor memory for a playlist of %d names\n", count);
    return;
  }
  // The transfer reads main memory and not the cache, so the finished table is written back first.
  FlushCache(0);
  if (sceSdTransToIOP(table.data(), playlistBlock, bytes, 1) != 0) {
    x_printf("CPS2SoundView: the playlist could not be sent to the I/O processor; the music stays as it was\n");
    sceSifFreeIopHeap(playlistBlock);
    // Cleared so that neither the next list nor the destructor frees the block a second time.
    playlistBlock = 0;
    return;
  }
  // Also hands over the address of playlistInfo, from which playlistGetSong reads the current
  // entry.
  _astmPlaylist list{static_cast<uint32_t>(count), playlistBlock, 0, busAddr(&playlistInfo)};
  call(kAstmPlaylist, &list, sizeof list);
}

// The count crosses as unsigned 32 bits, so -1 is sent as 0xFFFFFFFF. song does not change, so
// without a player playlistGetSong still gives the last song set.
void CPS2SoundView::playlistSkip(int n) {
  log.push_back("playlistSkip " + std::to_string(n));
  _astmPlaylistCtl ctl{0, static_cast<uint32_t>(n), {0, 0}};
  call(kAstmControl, &ctl, sizeof ctl);
}

void CPS2SoundView::playlistSetSong(int i) {
  song = i;
  log.push_back("playlistSetSong " + std::to_string(i));
  _astmPlaylistCtl ctl{1, static_cast<uint32_t>(i), {0, 0}};
  call(kAstmControl, &ctl, sizeof ctl);
}

int CPS2SoundView::playlistGetSong() {
  return started ? static_cast<int>(playlistInfo.nextEntry) : song;
}

// Both volumes go out together and are not clamped here.
void CPS2SoundView::setVolume(float music, float sfx) {
  musicVolume = music;
  effectsVolume = sfx;
  char text[64];
  std::snprintf(text, sizeof text, "setVolume %.2f %.2f", static_cast<double>(music), static_cast<double>(sfx));
  log.emplace_back(text);
  _astmVolumeRequest v{music, sfx, {0, 0}};
  call(kAstmVolume, &v, sizeof v);
}

void CPS2SoundView::pauseMusic(bool pause) {
  musicPaused = pause;
  log.push_back(pause ? "pauseMusic 1" : "pauseMusic 0");
  call(pause ? kAstmPause : kAstmResume, nullptr, 0);
}

void CPS2SoundView::stopSFX(bool stop) {
  sfxStopped = stop;
  log.push_back(stop ? "stopSFX 1" : "stopSFX 0");
  call(kAstmEffects, nullptr, 0);
  if (stop)
    ovSoundPauseAllSampleInstances();
  else
    ovSoundUnpauseAllSampleInstances();
  // Run here as well as in render, so the sample layer is serviced right after the change and not
  // only with the next picture.
  ovSoundMaintenance();
}
