// The race's shared state: the race object CQmGame (most of its state is
// static, so that the bikes, views and screens reach it without a pointer),
// the race clock `globalTime`, the picture counter `Framecounter` and the
// demo loop's manager. Declared here, below the bikes, so that a bike links
// without the race: the statics the bikes read are defined with the records;
// the race object's and the demo loop's functions are defined by the race
// (game/race), which fills these statics. A test or tool that runs bikes
// without a race sets them by hand.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "engine/frame/view.h"
#include "game/model/game_math.h"
#include "game/model/object_info.h"
#include "game/model/packet.h"
#include "game/records/game_options.h"

class PhysBike;
class CModel;
class CWorldModel;
class CWorldView;
class CQMHeightfield;
class CAIInterface;
class CAIBikeIter;
class CPauseObj;
class CGameEnd;
class CGameEndObj;
class CHudModel;
class CGameStart;
class C3DView;
class CCamera;
class CTrackCamera;
class CSplineManager;
class CParticleSystem;
class CParticleView;
class CPS2SoundView;
class CPS2AudioMemoryManager;
class CMixer;
class CFileManager;
class CQMGameController;
class CBikeSoundObject;
struct _font;

enum Performance : int32_t {
  PERFORMANCE_VERY_FAST = 0,
  PERFORMANCE_FAST = 1,
  PERFORMANCE_NORMAL = 2,
  PERFORMANCE_SLOW = 3,
  PERFORMANCE_VERY_SLOW = 4
};

class CGame {
 public:
  CGame();  // prints "Init Game\n"
  virtual ~CGame() = default;
  uint8_t gameState = 0;
  uint8_t gameInit = 0;
  _font* f = nullptr;  // the debug font
};

class CQmGame : public CGame {
 public:
  // Builds the race from the options, the common master image (kept by the
  // caller for the whole run) and the restart flag (1: keep what the previous
  // race kept). A missing or refused world leaves `fault` naming it; such a
  // race is torn down at once by the caller.
  CQmGame(CGameOptions* options, void* commonMaster, uint32_t restart);
  ~CQmGame() override;
  CQmGame(const CQmGame&) = delete;
  CQmGame& operator=(const CQmGame&) = delete;

  // One picture: 0 go on, 1 end the race, 2 restart it.
  uint32_t updateGame();
  void ProcessSomeAI();
  void setPerformance(float cpuSeconds);
  void checkGameOver();

  uint32_t initWorld();
  uint32_t initSky();
  uint32_t initArena();
  uint32_t initBikeResources();
  uint32_t initRiderResources();
  uint32_t initSound(uint32_t restart);
  static uint32_t initMusic();
  static uint32_t initAmbience();
  uint32_t initHud(CCamera* camera, uint32_t player);
  // Every human player's panels off: the race-end table and a demo race cover both views.
  void allHudsOff();
  uint32_t initRacer(uint32_t index, uint32_t isCPU);
  void nullAllIDs();

  const char* fault = nullptr;  // why the race could not be built; null when it was
  char worldFault[96] = {};

  uint32_t freeMemBefore = 0, freeMemAfter = 0;  // KiB
  CModel* model = nullptr;
  CWorldModel* world = nullptr;
  CWorldView* worldView = nullptr;
  CQMHeightfield* qmHeightfield = nullptr;
  int32_t trackList[10];
  int32_t bikeDescriptionId[13];
  int32_t riderId[8];
  int32_t riderDescriptionId[9];
  CAIInterface* control[8] = {};
  int32_t whoControls[8] = {};  // 0 pad, 1 computer, 2 computer with the pad kept (finished or demo)
  std::vector<CPacket> packets;
  std::list<std::vector<CPacket>> replayPackets, replay2Packets;
  std::list<qmVector3d> Positions;
  std::list<qmQuaternion> Orientations;
  CPauseObj* pauseModel = nullptr;
  _ov_view pauseView{};  // the full-screen 2D view of the pause menu and race end
  int32_t hudId[2];
  int32_t radarTexId = -1;
  CGameEnd* gameEnd = nullptr;
  int32_t endGameId = -1;
  CGameEndObj* gameEndModel = nullptr;
  CHudModel* hudModel = nullptr;
  int32_t cameraId[12];
  int32_t trackCamID = -1;
  CSplineManager* pGameSplines = nullptr;
  CAIBikeIter* bikeIterator = nullptr;
  CParticleSystem* particleSystem = nullptr;
  CParticleView* particleDisplay = nullptr;      // the dust over the racers
  CParticleView* particleUnderRacers = nullptr;  // the dust round a racer, under the racers
  int32_t dustTexID = -1, TrailTexID = -1, mudTexID = -1;
  CBikeSoundObject* bike_snd = nullptr;
  CBikeSoundObject* ai_snd1 = nullptr;
  CBikeSoundObject* ai_snd2 = nullptr;
  int32_t frameStripe = 0;
  _Info bikeInfo{};  // the object info every bike shares: hit sound 0, no ambient sound
  int32_t stable30FpsFrames = 0;
  // What updateGame last returned; teardown keeps restart data exactly when it was 2.
  uint32_t lastResult = 0;
  uint32_t restarting = 0;  // the restart flag this race was built with

  static CGameStart* gameStart;
  static uint32_t numOfTotalRacers;  // racers in this race
  static uint32_t numOfHumanRacers;
  static float startSplineTime;
  static float orthogDist;
  static int32_t splitScreen;
  static int32_t performance;  // a Performance level
  static float performanceHistory[10];
  static int32_t performanceHistoryId;
  static void* masterFileWorld;
  static uint64_t masterFileWorldSize;
  static void* masterFileAudio;
  static void* masterFileCommonObjects;
  static void* masterHiResBike;
  static void* masterHiResRider;
  static CPS2AudioMemoryManager* pAmm;
  static CMixer* pcmMixer;
  static CMixer* raxMixer;
  static CFileManager* fileManager;
  static PhysBike* bike[8];  // by racer index, human racers first; not owned
  static int32_t bikeId[8];
  static CGameOptions* gameOptions;  // the race's options record (the global one)
  static C3DView** view;             // one per human player
  static CTrackCamera* trackCam;
  static CPS2SoundView* sndView;
  static float engineVol, checkpointVol, collisionVol, landingVol, announcerVol, crowdVol, announcerFreq, crowdFreq,
      musicVol, sfxVol;
  static bool musicOn;
  static int32_t pauseId;  // the pause object's id, -1 when none
  static CQMGameController* controller[2];

  // Race set-up: forgets what the previous race latched (the finish parking).
  static void clearRaceLatches();
  // True once per race: for the first bike that reaches the race's last lap.
  static bool takeFirstFinisherParking();

 private:
  void buildTrackAndRacers();
  void followWithTrackCamera(uint32_t player);
  static bool firstFinisherParked;
};

extern int32_t framesDropped;

// The race clock (s): 0 at race construction, advanced one half-step at a time.
extern float globalTime;
// Pictures of this race, counted at the start of each updateGame; 0 when a race is built.
extern uint32_t Framecounter;

class CGlobalTime {
 public:
  // One half-step (0.01667 s) unless the race is paused.
  static void updateGlobalTime();
};

enum DLState_Enum : int32_t { DL_FRONT_END = 0, DL_IN_GAME = 1, DL_CREDITS = 2, DL_DISABLED = 3 };

enum Worlds_Enum : int32_t {
  B01,
  B02,
  B03,
  B04,
  B05,
  F01,
  F02,
  F03,
  F04,
  I02,
  I03,
  I04,
  I05,
  I07,
  I08,
  I09,
  I10,
  O01,
  O03,
  O04,
  O05,
  O06,
  O07,
  O08,
  O09,
  END_WORLD_ENUMS
};

// The attract mode: demo races after idle time on the start screen, the
// credits after every fifth. One instance, `DLManager`, built by main at
// start-up; DLManPtr names it. The state is class-wide so that the bikes and
// tests read it without the instance; it starts switched off until main sets
// DL_FRONT_END.
class CDemoLoopManager {
 public:
  CDemoLoopManager();
  ~CDemoLoopManager();
  CDemoLoopManager(const CDemoLoopManager&) = delete;
  CDemoLoopManager& operator=(const CDemoLoopManager&) = delete;

  // Steps the state machine and draws the captions: 1 on a switch that ends or starts a demo race.
  uint32_t updateDemoLoopManager();
  void setStartTimer();
  void forceDemoLoopBreak() { forceDemoBreak = 1; }
  void setCreditsDone() { creditsDone = 1; }
  // DL_DISABLED also clears the options' demoMode.
  static void setDemoLoopState(int32_t state);
  static int32_t getDemoLoopState() { return demoLoopState; }
  static TrackType getWorldType(Worlds_Enum world);
  static const char* getWorldString(Worlds_Enum world);
  void setDLGameOptions();
  void displayVersionNum(DLState_Enum) {}

  static CDemoLoopManager* DLManPtr;

  uint32_t forceDemoBreak = 0;
  TrackType trackType = TRACKTYPE_INDOOR;
  uint32_t lastIndoor = I02;
  uint32_t lastBaja = B02;
  uint32_t lastOutDoor = O01;
  uint32_t lastFreeStyle = F01;
  uint32_t creditsDone = 0;
  uint32_t loopCount = 0;
  float startTime = 0.0f;
  float currentTime = 0.0f;
  float displayTime = 0.0f;
  _font* fnt = nullptr;

 private:
  static int32_t demoLoopState;
};
