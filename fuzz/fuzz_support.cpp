#include "fuzz/fuzz_support.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/base/device_table.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "engine/frame/frame.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/draw_workers.h"
#include "platform/iop/iop_modules.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/mix_clock.h"
#include "platform/spu/sdr_remote.h"

namespace fuzz {
namespace {

bool g_engine = false;
bool g_sound = false;

void dropLine(const char*) {}
void showLine(const char* text) { std::fputs(text, stderr); }

std::string& folder() {
  static std::string path;
  if (path.empty()) {
    // Named by the target, not the process: the path's bytes reach the
    // comparisons the fuzzer traces, so a name that changed from run to run
    // (a process id) made two runs from the same seed drift apart. One run of
    // a target at a time.
    path = (std::filesystem::temp_directory_path() / ("qm_fuzz_disc_" + std::string(program_invocation_short_name)))
               .string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    // The drive's own state may be gone at exit: only the folder is removed.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder(), ec);
    });
  }
  return path;
}

void write(const std::string& hostPath, const void* data, size_t size) {
  const std::filesystem::path p = std::filesystem::path(folder()) / hostPath;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) fail("the disc folder cannot be written");
}

void mount() {
  cdvdSetHostFolder(folder().c_str());
  sceCdInit(0);
  PS2CD_Init();
}

}  // namespace

void startEngine() {
  if (g_engine) return;
  g_engine = true;
  const char* show = std::getenv("QM_FUZZ_PRINT");
  void (*print)(const char*) = show != nullptr && show[0] == '1' ? showLine : dropLine;
  x_Init();
  x_DeviceTable()->FnPrint = print;
  mount();
  ovEngineInit(0, nullptr);
  x_DeviceTable()->FnPrint = print;
  // An input's frames are for what the readers' data draws, which no one
  // looks at: without the display's updates a blank puts no picture (no
  // down-sampling copy, no conversion for the screen) and clears nothing, so a
  // frame costs the input's own drawing rather than two full-screen passes.
  ovDisplayDisableDisplay();
  // The GS draws on the caller's thread: a worker's hand-off costs more than
  // an input's few primitives, and the targets run side by side.
  gsSetDrawWorkers(0);
}

void startSound() {
  startEngine();
  if (g_sound) return;
  g_sound = true;
  addToDisc("SYSTEM/IOPRP22.IMG", "IOPRP22.IMG\n");
  addToDisc("SYSTEM/LIBSD.IRX", "LIBSD.IRX\n");
  addToDisc("SYSTEM/SDRDRV.IRX", "SDRDRV.IRX\n");
  addToDisc("SYSTEM/VDRN_AMM.IRX", "VDRN_AMM.IRX\n");
  mount();
  sdrRegisterModule();
  ammRegisterModule();
  if (sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1") != 1 ||
      sceSifLoadModule("cdrom0:\\SYSTEM\\LIBSD.IRX", 0, nullptr) <= 0 ||
      sceSifLoadModule("cdrom0:\\SYSTEM\\SDRDRV.IRX", 0, nullptr) <= 0)
    fail("the sound modules do not load");
  spuPowerOnNow();
  if (sceSdRemoteInit() != 0) fail("the sound library does not start");
  if (sceSifLoadModule("cdrom0:\\SYSTEM\\VDRN_AMM.IRX", 0, nullptr) <= 0) fail("the audio-memory module does not load");
  ovSoundSetMaxSamples(120);
  ovSoundSetSpeakerConfig(3);
  ovSoundSetMasterVolume(1.0f);
  ovSoundInit();
}

void putOnDisc(const std::string& hostPath, const uint8_t* data, size_t size) {
  write(hostPath, data, size);
  mount();
}

void addToDisc(const std::string& hostPath, const std::string& text) { write(hostPath, text.data(), text.size()); }

const std::string& discFolder() { return folder(); }

void* heapCopy(const uint8_t* data, size_t size) {
  void* block = x_fn_malloc(static_cast<int>(size > 0 ? size : 1), "fuzz input", 0);
  if (block == nullptr) fail("the engine heap has no room for the input");
  if (size > 0) std::memcpy(block, data, size);
  return block;
}

HeapCheck::HeapCheck(const char* what) : what_(what), before_(heapUsedBlockCount(x_HeapState())) {}

HeapCheck::~HeapCheck() {
  const int after = heapUsedBlockCount(x_HeapState());
  if (after != before_) {
    std::fprintf(stderr, "%s: %d engine heap blocks in use before the input, %d after\n", what_, before_, after);
    std::abort();
  }
}

void endFrameAndFlush() {
  ovEngineEndFrame();
  ovEngineBeginFrame();
  ovEngineEndFrame();
}

void fail(const char* message) {
  std::fprintf(stderr, "fuzz: %s\n", message);
  std::abort();
}

}  // namespace fuzz
