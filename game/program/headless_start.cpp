/*
 * Brings the console up in a fixed order: the data folder and both sound driver modules are
 * registered before the hardware boot, default settings precede the engine start, and the sample
 * limit and speaker setup precede ovSoundInit.
 */
#include "game/program/headless_start.h"

#include "engine/files/boot.h"
#include "engine/sound/sound.h"
#include "game/program/main_loop.h"
#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_memory.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"

void startHeadlessConsole(const char* dataFolder) {
  cdvdSetHostFolder(dataFolder);
  // The sound drivers' start functions, as qmrace installs them before its boot.
  sdrRegisterModule();
  ammRegisterModule();
  x_BuildHostPrefix();
  x_HardwareBootSystem();
  mainLoopSetDefaults();
  mainLoopStartEngine(0, nullptr);
  ovSoundSetMaxSamples(120);
  ovSoundSetSpeakerConfig(3);
  ovSoundInit();
  x_HardwareLoadModule("VDRN_AMM.IRX");
  sceSdRemoteInit();
  sceSdRemote(1, kSdRequestInit, 0);
  sceSifInitIopHeap();
}
