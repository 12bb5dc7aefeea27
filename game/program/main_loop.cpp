/*
 * Runs the game as alternating turns of front end and race: gameState picks the next turn, and a
 * turn that completes leaves it set for the one after. The front end and the race are locals of
 * their turns, so one is destroyed before the other is built, while the common master image is
 * loaded once and lent to each race. Every picture asks nextPicture first, and a refusal unwinds
 * the turn and then the loop as a normal stop. mainLoopStartEngine has to run before runMainLoop,
 * whose set-up allocates from the engine's heap.
 */
#include "game/program/main_loop.h"

#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/boot.h"
#include "engine/frame/frame.h"
#include "engine/start/engine_init.h"
#include "game/frontend/frontend.h"
#include "game/model/file_manager.h"
#include "game/model/resource_storage.h"
#include "platform/host/host_memory.h"
#include "platform/iop/iop_memory.h"
#include "platform/spu/sdr_remote.h"

// The results block of the race that is ending (game/race/results.h): false when it could not be written.
bool writeRaceResults(const char* path, const CGameOptions& options, uint32_t result);

int32_t gameState = GAMESTATE_FRONTEND;
// Optional, so that buildStatics decides when it is constructed and runMainLoop when it is
// destroyed, rather than program start and exit.
std::optional<CDemoLoopManager> DLManager;

namespace {

constexpr int32_t kPowerOnScreen = 34;
constexpr int32_t kCareerScreen = 5;
constexpr int32_t kMainMenuScreen = 32;
constexpr int32_t kCreditsScreen = 1;
constexpr int32_t kStartScreen = 33;
constexpr const char kCommonMaster[] = "COMMON\\qm02dat.bin";

// Kept outside MainLoop so that mainLoopNextScreen can still read it once the loop is gone.
int32_t g_nextScreen = kPowerOnScreen;

// Rounds down: 2047 bytes print as 1.
int kib(uint32_t bytes) { return static_cast<int>(bytes / 1024); }

// Step 5: the run's static objects that allocate, now that the heap exists.
void buildStatics() {
  DLManager.emplace();
  // reservedSize repeats the capacity asked for, so the two numbers of each pair must change
  // together.
  CResourceStorage<CGeometry>::instance.data.reserve(160);
  CResourceStorage<CGeometry>::instance.reservedSize = 160;
  CResourceStorage<CTexture>::instance.data.reserve(234);
  CResourceStorage<CTexture>::instance.reservedSize = 234;
  CResourceStorage<CObjectDescription>::instance.data.reserve(146);
  CResourceStorage<CObjectDescription>::instance.reservedSize = 146;
  CResourceStorage<CPhysCollide>::instance.data.reserve(118);
  CResourceStorage<CPhysCollide>::instance.reservedSize = 118;
}

// The sound processor as each front end wants it: initialised, the I/O heap ready, both
// cores' master volumes full. False as soon as one call is refused.
bool prepareSoundForFrontend() {
  // The order matters: the link is initialised before any request goes over it. Refusal is exactly
  // -1 from the sound calls but any negative value from the heap call.
  if (sceSdRemoteInit() == -1) return false;
  if (sceSdRemote(1, kSdRequestInit, 0) == -1) return false;
  if (sceSifInitIopHeap() < 0) return false;
  // Core 0 left and right, then core 1 left and right.
  for (uint32_t parameter : {0x980u, 0xA80u, 0x981u, 0xA81u})
    if (sceSdRemote(1, kSdRequestSetParam, parameter, 0x3FFF) == -1) return false;
  return true;
}

void printDiamondLine() {
  // The 39 pairs fill indexes 0 to 77, leaving 78 for the newline and 79 for the terminator. Those
  // two indexes are written out below and must follow any change of the 39.
  char line[2 * 39 + 2];
  for (int i = 0; i < 39; ++i) {
    line[2 * i] = '<';
    line[2 * i + 1] = '>';
  }
  line[78] = '\n';
  line[79] = '\0';
  x_printf("%s", line);
}

void printStarLine() {
  char line[65 + 2];
  for (int i = 0; i < 65; ++i) line[i] = '*';
  line[65] = '\n';
  line[66] = '\0';
  x_printf("%s", line);
}

// Career is tested first, so it wins whatever state the demo loop is in.
int32_t screenAfterRace() {
  if (inCareer) return kCareerScreen;
  switch (CDemoLoopManager::getDemoLoopState()) {
    case DL_DISABLED:
      return kMainMenuScreen;
    case DL_CREDITS:
      return kCreditsScreen;
    default:
      return kStartScreen;
  }
}

// Owns the run's state between pictures: the picture count, the common master image.
class MainLoop {
 public:
  explicit MainLoop(const MainLoopOptions& options) : options_(options) {}
  ~MainLoop() {
    // Null when the load in run() failed. No race can still be using the image, since each CQmGame
    // is gone when raceTurn returns.
    if (commonMaster_ != nullptr) x_free(commonMaster_);
  }
  // A copy would free commonMaster_ a second time.
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  int run();

 private:
  // The first call offers 0. A refused picture is not counted, so picture_ is also the number of
  // pictures let through, which the soak log prints.
  bool nextPicture() {
    const bool go = options_.keepRunning == nullptr || options_.keepRunning(picture_);
    if (go) ++picture_;
    return go;
  }
  // 0 front end done, 1 stopped, -1 the sound processor refused a call, 2 the menus could not
  // start (a line on stderr).
  int frontendTurn();
  // 0 the race ended, 1 stopped, 2 failed (a line on stderr).
  int raceTurn();

  // A reference, so the caller's options must outlive the loop.
  const MainLoopOptions& options_;
  void* commonMaster_ = nullptr;
  int picture_ = 0;
  uint32_t restart_ = 0;
  // The number of the race now awaited, hence the start at 1.
  int soakCount_ = 1;
};

int MainLoop::frontendTurn() {
  if (!prepareSoundForFrontend()) return -1;
  printDiamondLine();
  x_printf("Before Frontend Used Mem = %dk   Free Mem = %dk   Largest Free = %dk\n", kib(x_TotalMemory()),
           kib(x_TotalMemoryFree()), kib(x_LargestBlockFree()));
  printDiamondLine();
  CFrontend frontend(&gameOptions, g_nextScreen);
  // The constructor reports failure through this field, so it is checked before the first update.
  if (frontend.fault != nullptr) {
    std::fprintf(stderr, "qmrace: %s\n", frontend.fault);
    return 2;
  }
  // done is tested first, so a finished front end uses up no picture number.
  while (!frontend.done) {
    if (!nextPicture()) return 1;
    frontend.update();
  }
  gameState = GAMESTATE_GAME;
  return 0;
}

int MainLoop::raceTurn() {
  x_printf("Used Mem Game Start= %dk   Free Mem = %dk   Largest Free = %dk\n", kib(x_TotalMemory()),
           kib(x_TotalMemoryFree()), kib(x_LargestBlockFree()));
  CQmGame game(&gameOptions, commonMaster_, restart_);
  if (game.fault != nullptr) {
    std::fprintf(stderr, "qmrace: %s\n", game.fault);
    return 2;
  }
  // Stays 0 if the run is stopped mid-race, and writeRaceResults then receives that 0.
  uint32_t result = 0;
  bool stopped = false;
  while (result == 0) {
    if (!nextPicture()) {
      stopped = true;
      break;
    }
    result = game.updateGame();
  }
  // The block describes the race as it stands, so it is written while the race still exists.
  if (options_.resultsPath != nullptr && !writeRaceResults(options_.resultsPath, gameOptions, result)) {
    // resultsPath can be a working path the user never typed, so the name they gave is preferred.
    std::fprintf(stderr, "qmrace: cannot write the results to '%s'\n",
                 options_.resultsName != nullptr ? options_.resultsName : options_.resultsPath);
    return 2;
  }
  if (stopped) return 1;
  // A restart leaves gameState at GAMESTATE_GAME, so run() comes straight back here without menus.
  // Its results block has been written all the same.
  if (result == 2) {
    restart_ = 1;
  } else {
    gameState = GAMESTATE_FRONTEND;
    restart_ = 0;
    g_nextScreen = screenAfterRace();
    x_printf("Next front end screen %d\n", g_nextScreen);
  }
  return 0;
}

int MainLoop::run() {
  // Step 4's module: its loader ends the program itself when the disc lacks it.
  x_HardwareLoadModule("VDRN_AMM.IRX");
  buildStatics();
  CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
  std::snprintf(gameOptions.WorldFile, sizeof gameOptions.WorldFile, "%s", CDemoLoopManager::getWorldString(I04));
  gameOptions.trackType = CDemoLoopManager::getWorldType(I04);
  // Made only when there is none, so a later run in the same process can reuse it.
  if (CFileManager::fileManagerPtr == nullptr) CFileManager::fileManagerPtr = new CFileManager;
  commonMaster_ = CFileManager::fileManagerPtr->loadFile(kCommonMaster);
  if (commonMaster_ == nullptr) {
    std::fprintf(stderr, "qmrace: cannot load the common master file '%s'\n", kCommonMaster);
    return 1;
  }
  for (;;) {
    if (gameState == GAMESTATE_FRONTEND) {
      const int turn = frontendTurn();
      // The turn codes are not exit statuses: here 2 becomes 1, 1 becomes 0 and -1 stays -1.
      // Below, a race's 1 becomes 0 and its 2 becomes 1.
      if (turn == 2) return 1;
      if (turn != 0) return turn == 1 ? 0 : -1;
    } else {
      const int turn = raceTurn();
      if (turn != 0) return turn == 1 ? 0 : 1;
    }
    // gameState already names the coming turn. A restarted race therefore takes this branch too,
    // and is not counted towards the soak count or the race limit.
    if (gameState == GAMESTATE_GAME) {
      x_printf("After Frontend Used Mem= %dk   Free Mem = %dk   Largest Free = %dk\n", kib(x_TotalMemory()),
               kib(x_TotalMemoryFree()), kib(x_LargestBlockFree()));
    } else {
      printStarLine();
      x_printf("SOAK TEST COUNT = %d\n", soakCount_);
      printStarLine();
      if (options_.soakLog != nullptr) {
        const std::string line = soakLogLine(soakCount_, picture_);
        // Flushing each line brings out a write error now, which fwrite alone could leave hidden
        // in the buffer.
        if (std::fwrite(line.data(), 1, line.size(), options_.soakLog) != line.size() ||
            std::fflush(options_.soakLog) != 0) {
          std::fprintf(stderr, "qmrace: cannot write the soak log to '%s'\n",
                       options_.soakLogName != nullptr ? options_.soakLogName : "");
          return 1;
        }
      }
      // With races at 3 the counts seen here are 1, 2 and 3, and the third ends the run before
      // another front end is built.
      if (options_.races > 0 && soakCount_ >= options_.races) return 0;
      ++soakCount_;
    }
  }
}

}  // namespace

void mainLoopSetDefaults() {
  gameOptions.numHumanPlayers = 1;
  gameOptions.duration = 3;
  gameOptions.rider[0] = 0;
  gameOptions.rider[1] = 1;
  gameOptions.bike[0] = 0;
  gameOptions.bike[1] = 1;
  gameOptions.difficulty = 0;
  gameOptions.cpuRiders = 1;
  gameOptions.timeOrLap = 1;
}

// Resets the globals first, so a second call in one process also begins at the power-on screen.
int runMainLoop(const MainLoopOptions& options) {
  gameState = GAMESTATE_FRONTEND;
  g_nextScreen = kPowerOnScreen;
  frontendStartRun();
  int status;
  {
    // The inner scope destroys the loop, and with it the common master image, before the manager
    // is reset.
    MainLoop loop(options);
    status = loop.run();
  }
  // The run is over (the console's never was): the manager goes, and with it DLManPtr.
  DLManager.reset();
  return status;
}

int32_t mainLoopNextScreen() { return g_nextScreen; }

std::string soakLogLine(int count, int pictures) {
  char line[160];
  // The precision from strnlen keeps the read inside WorldFile even if the name fills it without a
  // terminator. run() calls this after the race is destroyed, so figures that grow from line to
  // line show memory kept beyond a race.
  std::snprintf(line, sizeof line, "%d\t%.*s\t%u\t%u\t%u\t%d\t%llu\t%d\n", count,
                static_cast<int>(strnlen(gameOptions.WorldFile, sizeof gameOptions.WorldFile)), gameOptions.WorldFile,
                x_TotalMemory(), x_TotalMemoryFree(), x_LargestBlockFree(), heapUsedBlockCount(x_HeapState()),
                static_cast<unsigned long long>(hostBytesInUse()), pictures);
  return line;
}

void mainLoopStartEngine(int argc, char** argv) {
  // These limits are set before ovEngineInit and the pacing after it; keep new settings on the
  // matching side.
  ovEngineSetDMACountLimit(15000);
  ovEngineSetNonBonedViewMatrixLimit(200);
  ovEngineSetBonedViewMatrixLimit(320);
  ovEngineSetInstancedObjectLimit(300);
  ovEngineSetPrimBufferLimit(0x80000);
  ovEngineInit(argc, argv);
  // The 1 is not a rate in frames per second: it gives a picture every second blank, so 60 blanks
  // make 30 pictures.
  ovEngineSetMaxFPS(1);
}
