// The console started as qmrace starts it headless, for benchmarks that build
// a race or a front end on the build's data folder (QM_BENCH_DATA_DIR): the
// disc, boot, engine, sound start-up and the audio-memory module, with the
// console's lines silenced so that they do not drown the figures.
#pragma once

#include "engine/base/device_table.h"
#include "engine/files/boot.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "game/program/main_loop.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/display.h"
#include "platform/iop/iop_memory.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"

inline void startHeadlessConsole() {
  cdvdSetHostFolder(QM_BENCH_DATA_DIR);
  sdrRegisterModule();
  ammRegisterModule();
  x_BuildHostPrefix();
  x_HardwareBootSystem();
  mainLoopSetDefaults();
  mainLoopStartEngine(0, nullptr);
  gsDisplaySetWatched(false);  // headless, as qmrace runs it
  ovSoundSetMaxSamples(120);
  ovSoundSetSpeakerConfig(3);
  ovSoundInit();
  x_HardwareLoadModule("VDRN_AMM.IRX");
  sceSdRemoteInit();
  sceSdRemote(1, kSdRequestInit, 0);
  sceSifInitIopHeap();
  x_DeviceTable()->FnPrint = [](const char*) {};
}
