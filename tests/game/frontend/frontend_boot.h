// The console as the front-end tests boot it: the sound drivers' start
// functions, the boot, the engine at one picture a second, the sound library
// and the audio-memory module. The caller sets up its disc first.
#pragma once

#include "engine/files/boot.h"
#include "engine/frame/frame.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"

inline void bootFrontendConsole() {
  sdrRegisterModule();
  ammRegisterModule();
  x_BuildHostPrefix();
  x_HardwareBootSystem();
  ovEngineInit(0, nullptr);
  ovEngineSetMaxFPS(1);
  ovSoundInit();
  x_HardwareLoadModule("VDRN_AMM.IRX");
}
