// The race object: construction, in the fixed order the race's parts rely on,
// and teardown, which frees everything but what a restart keeps.
#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/frame.h"
#include "engine/text/font.h"
#include "game/ai/ai_interface.h"
#include "game/bike/phys_bike.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/phys_collide.h"
#include "game/model/race_hooks.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/model/timer.h"
#include "game/particles/particle_system.h"
#include "game/race/game_end.h"
#include "game/race/game_start.h"
#include "game/race/pause.h"
#include "game/race/pause_menu.h"
#include "game/race/race_controller.h"
#include "game/race/race_internal.h"
#include "game/records/attributes.h"
#include "game/records/frontend_shared.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "game/records/stunt_tree.h"
#include "game/render/camera.h"
#include "game/render/camera_util.h"
#include "game/render/particle_view.h"
#include "game/render/view_3d.h"
#include "game/render/world_view.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/mixer.h"
#include "game/sound/race_sounds.h"
#include "game/sound/sound_loading.h"
#include "game/sound/sound_object.h"
#include "game/world/qm_heightfield.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "physics/dynamics/perf_timer.h"
#include "ui/progress_bar.h"

namespace {

// The high-detail files of player 1's choices, by rider and by bike.
const char kHiResRider[kQmRiders][32] = {"COMMON\\hiRidr01.bin", "COMMON\\hiRidr02.bin", "COMMON\\hiRidr03.bin",
                                         "COMMON\\hiRidr04.bin", "COMMON\\hiRidr05.bin", "COMMON\\hiRidr06.bin",
                                         "COMMON\\hiRidr07.bin", "COMMON\\hiRidr08.bin", "COMMON\\hiRidr09.bin"};
// Indexed directly with the player's choice, which keepChoiceInRange must have checked before.
const char kHiResBike[kQmBikes][32] = {"COMMON\\hiBike01.bin", "COMMON\\hiBike02.bin", "COMMON\\hiBike03.bin",
                                       "COMMON\\hiBike04.bin", "COMMON\\hiBike05.bin", "COMMON\\hiBike06.bin",
                                       "COMMON\\hiBike07.bin", "COMMON\\hiBike08.bin", "COMMON\\hiBike09.bin",
                                       "COMMON\\hiBike10.bin", "COMMON\\hiBike11.bin", "COMMON\\hiBike12.bin"};

constexpr int kCommonDebugFont = 148;
constexpr int kCommonStuntTree = 222;

// The racer count of a track type before the computer-riders switch.
uint32_t racersOf(TrackType type, int32_t humans) {
  // One human gets 8 racers outdoors, 1 in freestyle and 6 on a track type not named here. Two
  // humans turn 8 or 6 into 2, so they race each other without computer riders.
  uint32_t n;
  switch (type) {
    case TRACKTYPE_INDOOR:
    case TRACKTYPE_OUTDOOR:
      n = 8;
      break;
    case TRACKTYPE_FREESTYLE:
      n = static_cast<uint32_t>(humans);
      break;
    default:
      n = 6;
      break;
  }
  if (humans == 2 && n >= 3) n = 2;
  return n;
}

// A human's rider or bike outside its table would index past the attribute,
// description and high-detail tables: it becomes the player's default.
void keepChoiceInRange(int32_t& value, int32_t count, int32_t fallback, const char* what, int player) {
  // The constructor passes the player's index as the fallback: with 9 riders, a rider 12 chosen by
  // the second player becomes rider 1. The value is changed in the options themselves, so later
  // readers see the corrected choice.
  if (value >= 0 && value < count) return;
  x_printf("Race: player %d's %s %d does not exist; %s %d rides instead\n", player + 1, what, value, what, fallback);
  value = fallback;
}

}  // namespace

void raceMemoryLine(const char* prefix) {
  x_printf("%s %dk   Free Mem = %dk   Largest Free = %dk\n", prefix, static_cast<int>(x_TotalMemory() / 1024),
           static_cast<int>(x_TotalMemoryFree() / 1024), static_cast<int>(x_LargestBlockFree() / 1024));
}

void raceStepProgressBar(int32_t amount) {
  // Without a bar this does nothing, so the loading steps can call it whether or not a bar is
  // shown.
  if (progressbar == nullptr) return;
  SM_StepProgressBar(progressbar, amount);
  SM_StepProgressBar(progressbar, 0);
  SM_StepProgressBar(progressbar, 0);
}

CGame::CGame() {
  x_printf("Init Game\n");
  gameInit = 1;
}

// Runs first in the constructor, so that a race which stops early on a fault holds -1 and null
// wherever nothing was made, not leftover values.
void CQmGame::nullAllIDs() {
  for (PhysBike*& b : bike) b = nullptr;
  for (int32_t& id : bikeId) id = -1;
  for (int32_t& id : riderId) id = -1;
  for (int32_t& id : riderDescriptionId) id = -1;
  for (int32_t& id : bikeDescriptionId) id = -1;
  for (int32_t& id : hudId) id = -1;
  for (int32_t& id : cameraId) id = -1;
  for (int32_t& id : trackList) id = -1;
  radarTexId = endGameId = dustTexID = TrailTexID = mudTexID = -1;
  pauseId = -1;
}

// A nonzero restart means the race before may have left its large files in memory. Each of them is
// still tested for null, so a restart that finds none loads it again. The common master file is
// the caller's and is not freed by the destructor.
CQmGame::CQmGame(CGameOptions* options, void* commonMaster, uint32_t restart) : restarting(restart) {
  nullAllIDs();
  framesDropped = 0;
  const char stars[] = "**************************************************************\n";
  x_printf("%s", stars);
  x_printf("Version Number %s\n", "P2COED12");
  x_printf("%s", stars);
  frameStripe = 0;
  // Taken in KB before the race makes its large allocations; the destructor compares it with what
  // is free at the end.
  freeMemBefore = static_cast<uint32_t>(x_TotalMemoryFree() / 1024);
  for (float& t : performanceHistory) t = 0.0f;
  performanceHistoryId = 0;
  performance = PERFORMANCE_VERY_FAST;
  Framecounter = 0;

  Phys::ITimerBank::getInstance();
  masterFileCommonObjects = commonMaster;
  gameOptions = options;
  setGameOptions(options);
  clearRaceLatches();
  // Static, so it would otherwise carry a frame number over from the race before.
  CGameStart::lastFrame = -1;

  // The racers.
  numOfHumanRacers = static_cast<uint32_t>(options->numHumanPlayers == 2 ? 2 : 1);
  // Has to come before the high-detail files are chosen, because rider and bike index those tables
  // without another test.
  for (uint32_t p = 0; p < numOfHumanRacers; ++p) {
    keepChoiceInRange(options->rider[p], kQmRiders, static_cast<int32_t>(p), "rider", static_cast<int>(p));
    keepChoiceInRange(options->bike[p], kQmBikes, static_cast<int32_t>(p), "bike", static_cast<int>(p));
  }
  numOfTotalRacers = racersOf(options->trackType, static_cast<int32_t>(numOfHumanRacers));
  options->numCPURacers = numOfTotalRacers - 1;
  // With computer riders switched off only the humans are left: a one-player outdoor race goes
  // from 8 racers to 1.
  if (options->cpuRiders == 0) numOfTotalRacers = numOfHumanRacers;

  ovReInitDrawEnv(0);
  model = CModel::getModelPtr();

  // The resource stores this race fills.
  geometryResource = &CResourceStorage<CGeometry>::instance;
  textureResource = &CResourceStorage<CTexture>::instance;
  descriptionResource = &CResourceStorage<CObjectDescription>::instance;
  physCollideResource = &CResourceStorage<CPhysCollide>::instance;

  // A view and a pre-race camera per human player.
  view = new C3DView*[numOfHumanRacers];
  splitScreen = numOfHumanRacers >= 2 ? 1 : 0;
  // The camera goes into the model first, because the view refers to it by the id addObject
  // returns. It has no target yet: the bikes do not exist, and buildTrackAndRacers fills the
  // targets in later.
  for (uint32_t p = 0; p < numOfHumanRacers; ++p) {
    view[p] = new C3DView(p, numOfHumanRacers);
    view[p]->setNearPlane(1.0f);
    view[p]->setFarPlane(300000.0f);
    auto* camera = new CCamera();
    camera->SetMode(5);
    cameraId[p] = model->addObject(camera);
    view[p]->_cameraID = cameraId[p];
  }
  ovDisplayCreateView2D(&pauseView, 0, 0, 640, 448, 1, 0.001f);
  globalTime = 0.0f;

  // What the object model reads of the race.
  raceHooks.pauseSwitch = 0;
  raceHooks.pauseDraw = 0;
  // Must not keep a pointer from an earlier race. The real one is set in buildTrackAndRacers, once
  // the pause object exists.
  raceHooks.selfPauseObject = nullptr;
  raceHooks.updateCamera = CUtil::UpdateCamera;
  for (CDynamicObject*& b : raceHooks.bike) b = nullptr;
  raceHooks.numOfHumanRacers = static_cast<int32_t>(numOfHumanRacers);
  raceHooks.gameOptions = options->gameOptions;

  fileManager = CFileManager::getFileManager();
  initSound(restart);
  raceStepProgressBar(5);

  // Player 1's high-detail rider and bike (one-player races).
  if (restart == 0 || (numOfHumanRacers == 1 && masterHiResRider == nullptr)) {
    // Two-player races load neither file. A restarted one-player race comes here only when the
    // rider's file was not kept.
    if (numOfHumanRacers == 1) {
      masterHiResRider = fileManager->loadFile(kHiResRider[options->rider[0]]);
      masterHiResBike = fileManager->loadFile(kHiResBike[options->bike[0]]);
      // A missing high-detail file is only reported, while a missing world file sets fault and
      // stops the construction.
      if (masterHiResRider == nullptr || masterHiResBike == nullptr)
        x_printf("Race: no high-detail rider or bike; the race rides without their textures\n");
    }
  } else {
    x_printf("RESTART: HighResBikeAndRider File loaded from previous game! \n");
  }

  // The world file.
  if (restart == 0 || masterFileWorld == nullptr) {
    raceMemoryLine("Used Mem Load World=");
    char name[48];
    std::snprintf(name, sizeof name, "WORLD\\%s", options->WorldFile);
    masterFileWorld = fileManager->loadFile(name, &masterFileWorldSize);
    if (masterFileWorld == nullptr) {
      std::snprintf(worldFault, sizeof worldFault, "the world file %s is missing or damaged", name);
      // The message is written to worldFault and not to a local buffer, because fault still points
      // at it after the constructor has returned.
      fault = worldFault;
    }
  } else {
    x_printf("RESTART: World File loaded from previous game! \n");
  }
  raceStepProgressBar(17);
  raceStepProgressBar(8);

  f = ovFontCreateFromPointer("debug.fnt", fileManager->loadSubFile(commonMaster, kCommonDebugFont), 0, 0);
  if (f != nullptr) ovFontSetMonoSpacing(f);

  // After a fault the object exists without world, racers or controllers. The destructor copes
  // with that, since what was not made is still null.
  if (fault == nullptr) buildTrackAndRacers();
}

void CQmGame::buildTrackAndRacers() {
  CGameOptions* options = gameOptions;
  initBikeResources();
  initRiderResources();
  initWorld();
  // initWorld can set the fault itself. Everything below uses the world, so the construction stops
  // here and leaves the rest unmade.
  if (fault != nullptr) return;
  // The race's music, or the ambience of the world's kind now that the world file has named it.
  if (musicVol > 0.0f)
    initMusic();
  else
    initAmbience();
  initSky();
  initArena();

  for (uint32_t p = 0; p < numOfHumanRacers; ++p) view[p]->insertObject(worldView);
  // The world's objects must be in the views before their number is taken below, since that number
  // marks where the racers' views begin.
  worldView->addObjectsToWorld();
  // Where the racers' views start in each player's view: the dust round a racer draws there, under them.
  std::size_t racersFrom[2] = {0, 0};
  for (uint32_t p = 0; p < numOfHumanRacers && p < 2; ++p) racersFrom[p] = view[p]->_objects.size();

  pGameSplines = CSplineManager::getSplineManager();
  bikeIterator = CAIBikeIter::getInstance();
  for (int32_t& t : trackList) t = -1;
  orthogDist = 0.0f;
  startSplineTime = 0.1f;
  // The racers, human players first, across the grid: 0, 300, -300, -600, 600, ...
  for (uint32_t i = 0; i < numOfTotalRacers; ++i) {
    // The last argument is 0 for a human and 1 for a computer rider; the humans fill the first
    // indices, so racer p is also player p.
    initRacer(i, i < numOfHumanRacers ? 0 : 1);
    // Even steps move outwards by 300 and odd steps mirror the distance. From 0, racer 0 leaves
    // 300, racer 1 turns it into -300, racer 2 makes it -600, racer 3 turns it into 600 and racer
    // 4 makes it 900.
    if (i % 2 == 0)
      orthogDist += orthogDist < 0.0f ? -300.0f : 300.0f;
    else
      orthogDist = -orthogDist;
  }
  CStats::numLaps = options->duration;

  // The particle system, drawn in every player's view in two layers: the clouds that reach into a
  // racer under the racers (the racer shows through the dust he rides in), the others over them,
  // tested against their depth (a cloud behind a racer is hidden, one in front lies over him).
  particleSystem = CParticleSystem::getInstance();
  particleSystem->views = splitScreen ? 2 : 1;
  for (uint32_t p = 0; p < numOfHumanRacers && p < 2; ++p) {
    // The particle system keeps its own camera id for each view, apart from the one in C3DView.
    // Whoever switches a player's camera must change both, as followWithTrackCamera does.
    particleSystem->cameraId[p] = cameraId[p];
    particleSystem->viewPtr[p] = &view[p]->_view3d;
  }
  const int32_t particleId = model->addObject(particleSystem);
  // Both layers show the same particle system through one model id. This one goes in at the index
  // saved before the racers were added, and that index holds only as long as nothing is inserted
  // ahead of it in between.
  particleUnderRacers = new CParticleView(particleId, -1, CParticleView::Layer::UnderRacers);
  for (uint32_t p = 0; p < numOfHumanRacers && p < 2; ++p) view[p]->insertObjectAt(particleUnderRacers, racersFrom[p]);
  particleDisplay = new CParticleView(particleId, -1, CParticleView::Layer::OverRacers);
  for (uint32_t p = 0; p < numOfHumanRacers; ++p) view[p]->insertObject(particleDisplay);

  // Per human player: start sequence, heads-up display, pause and race end, controller.
  pauseModel = nullptr;
  radarTexId = -1;
  for (uint32_t p = 0; p < numOfHumanRacers; ++p) {
    auto* camera = dynamic_cast<CCamera*>(model->getObject(cameraId[p]));
    // The cameras were made before the bikes and riders, so their targets can only be set now.
    if (camera != nullptr) {
      camera->cameraTargetId = bikeId[p];
      camera->riderTargetId = riderId[p];
    }
    auto* start = new CGameStart(masterFileCommonObjects, trackList, p);
    view[p]->insertObject(start);
    if (p == 0) {
      gameStart = start;
      // Points into player 1's start object, so it is valid only while that object lives; the
      // destructor sets it back to null.
      raceHooks.gameStarted = &start->gameStartData.gameStarted;  // the engines rev on the grid until the start
    }
    // Comes before the block below and the controller, which both copy ids out of hudId.
    initHud(camera, p);
    if (p == 0) {
      // Made once, on the first pass, and shared by both players. The pause object gets the hudId
      // array itself, not a copy of its values, so the second player's id, filled in on the next
      // pass, is seen by it too.
      pauseModel = new CPauseObj(hudId, numOfHumanRacers);
      pauseId = model->addObject(pauseModel);
      raceHooks.selfPauseObject = pauseModel;
      // The menu sits in player 1's view list but draws through pauseView, the 640 by 448 view,
      // and not through that player's own part of the screen.
      view[0]->insertObject(new CPauseMenu(pauseId, &pauseView, masterFileCommonObjects, 0, 0));
      gameEndModel = new CGameEndObj(pauseId);
      endGameId = model->addObject(gameEndModel);
      gameEnd = new CGameEnd(&pauseView, masterFileCommonObjects, trackList, endGameId, hudId[0]);
      view[0]->insertObject(gameEnd);
    }
    auto* pad = new CQMGameController(p, static_cast<uint8_t>(options->presetHumanControls[p]));
    controller[p] = pad;
    pad->setBikeId(bikeId[p]);
    // pauseId and endGameId were set on the first pass, so both controllers refer to the same
    // pause and race end.
    pad->pauseId = pauseId;
    pad->cameraId = cameraId[p];
    pad->_activeObject = bikeId[p];
    pad->hudId = hudId[p];
    pad->endGameId = endGameId;
  }

  // The stunt tree, the ramps.
  CFileManager* files = fileManager;
  const int32_t treeLength = files->getSubFileLength(masterFileCommonObjects, kCommonStuntTree);
  // The length is passed as unsigned, so a negative one is turned into 0 first: -1 would become
  // 4294967295. The call also takes bikeId, so the racers must have been made already.
  CStuntMgr::initialize(files->loadSubFile(masterFileCommonObjects, kCommonStuntTree),
                        treeLength > 0 ? static_cast<uint32_t>(treeLength) : 0, numOfTotalRacers, bikeId);
  CRamps* ramps = getRamps();
  ramps->preProcessJumpRamps();
  ramps->preProcessCrashRamps();
  raceStepProgressBar(10);

  if (sndView != nullptr) sndView->pauseMusic(false);
  stable30FpsFrames = 0;
  ovDisplayDisableDisplay();
  CTimer::getTimerPtr();

  // A demo race: every human slot is ridden by the computer, the trackside camera shows it.
  if (options->demoMode == 1) {
    // Waits until this point because the displays and controllers it changes are made in the loop
    // above.
    allHudsOff();
    for (uint32_t p = 0; p < numOfHumanRacers; ++p) {
      whoControls[p] = 2;
      if (controller[p] != nullptr) controller[p]->setState(STATE_DEMOLOOP);
    }
    if (trackCamID != -1 && trackCam != nullptr) {
      followWithTrackCamera(0);
    }
  }

  if (progressbar != nullptr) {
    // The bar's last picture still waits in the DMA list and reads the bar's bitmaps when it is
    // sent: one empty picture sends it before they are freed.
    ovEngineBeginFrame();
    ovEngineEndFrame();
    SM_DestroyProgressBar(progressbar);
  }
  // From here on raceStepProgressBar does nothing, and a later race does not find the freed bar.
  progressbar = nullptr;

  x_printf("geometry Resource contains        %d objects of %d\n",
           static_cast<int>(CResourceStorage<CGeometry>::instance.data.size()), 160);
  x_printf("texture Resource contains         %d objects of %d\n",
           static_cast<int>(CResourceStorage<CTexture>::instance.data.size()), 234);
  x_printf("description Resource contains     %d objects of %d\n",
           static_cast<int>(CResourceStorage<CObjectDescription>::instance.data.size()), 146);
  x_printf("physCollide Resource contains    %d objects of %d\n",
           static_cast<int>(CResourceStorage<CPhysCollide>::instance.data.size()), 118);
  x_printf("envelopMap Resource contains      %d objects\n", raceEnvelopeMapCount());
  x_printf("soundStorage Resource contains    %d objects\n", raceSoundStorageCount());
  x_printf("Init QM Game\n");

  if (CDemoLoopManager::getDemoLoopState() != DL_DISABLED && CDemoLoopManager::DLManPtr != nullptr)
    CDemoLoopManager::DLManPtr->setStartTimer();
}

// The trackside camera follows racer `player`'s bike and becomes that player's camera.
void CQmGame::followWithTrackCamera(uint32_t player) {
  // trackCam is used without a test, so the caller must know that it exists.
  trackCam->cameraTargetId = bikeId[player];
  trackCam->findBikeOnTrack(bikeId[player]);
  trackCam->_firstTime = 1;
  trackCam->_inFollow = 0;
  trackCam->_switchToFollow = 0;
  trackCam->_enabled = 1;
  // Only the id in the view changes. The player's first camera stays in the model and cameraId
  // still names it.
  if (player < numOfHumanRacers) view[player]->_cameraID = trackCamID;
  CParticleSystem* particles = CParticleSystem::getInstance();
  if (player < 2) {
    particles->cameraId[player] = trackCamID;
    particles->viewPtr[player] = &view[player]->_view3d;
  }
}

CQmGame::~CQmGame() {
  // Restart data stays exactly when this race ended asking for a restart; the
  // pause object that said so goes with the model below.
  const bool keep = lastResult == 2;
  x_printf("Total frames dropped= %d\n", framesDropped);
  // An empty picture, as after loading: it sends what still waits in the DMA list before the
  // things it reads are freed.
  ovEngineBeginFrame();
  ovEngineEndFrame();
  delete CTimer::timerPtr;
  CTimer::timerPtr = nullptr;
  delete CRamps::instance;
  CRamps::instance = nullptr;

  // The model with every object and the physics world, then the views (the
  // first destroyed frees every view object).
  raceHooks.selfPauseObject = nullptr;
  // The hooks are emptied before the model goes, so that nothing running during its destruction
  // follows them to objects already freed.
  raceHooks.updateCamera = nullptr;
  for (CDynamicObject*& b : raceHooks.bike) b = nullptr;
  raceHooks.numOfHumanRacers = 0;
  raceHooks.pauseSwitch = 0;
  delete model;
  model = nullptr;
  CModel::modelPtr = nullptr;
  // The bikes were model objects and went with the model, so the pointers are only cleared; a
  // delete here would free them twice.
  for (PhysBike*& b : bike) b = nullptr;
  CParticleSystem::instance = nullptr;  // it was a model object
  // Must come before the views are deleted, because worldView is one of the view objects freed
  // with them.
  if (worldView != nullptr) worldView->clearStvList();
  if (view != nullptr) {
    // Needs the human count the race was built with, which is why that count is set to 0 only near
    // the end.
    for (uint32_t p = 0; p < numOfHumanRacers; ++p) delete view[p];
    delete[] view;
    view = nullptr;
  }
  worldView = nullptr;
  gameStart = nullptr;

  // Sound.
  soundFreeMemoryManager(keep, pAmm);
  // For a restart this mixer stays alive, while the PCM mixer and the sound view below are freed
  // either way.
  if (!keep) {
    delete raxMixer;
    raxMixer = nullptr;
  }
  delete pcmMixer;
  pcmMixer = nullptr;
  CSoundObject::clearParmCache();
  raceHooks.gameStarted = nullptr;
  ambientSoundView = nullptr;
  CWorldView::ambientSoundHook = nullptr;
  delete sndView;
  sndView = nullptr;
  raceMemoryLine("Free Sound: Used Mem=");

  delete qmHeightfield;
  qmHeightfield = nullptr;
  CSplineManager::cleanUp();
  // The references let each slot be cleared as well as freed. Unused slots are null, and deleting
  // null does nothing.
  for (CAIInterface*& c : control) {
    delete c;
    c = nullptr;
  }
  for (CQMGameController*& c : controller) {
    delete c;
    c = nullptr;
  }
  CAIBikeIter::destroy();
  bikeIterator = nullptr;
  delete CTerrainType::terrainTypeInstance;
  CTerrainType::terrainTypeInstance = nullptr;
  delete CStuntMgr::theStuntMgr;
  CStuntMgr::theStuntMgr = nullptr;
  delete CIntersection::intersectionPtr;
  CIntersection::intersectionPtr = nullptr;

  raceEmptyStores();
  // These point at the static stores, which are emptied and not deleted, so only the pointers are
  // dropped.
  geometryResource = nullptr;
  textureResource = nullptr;
  descriptionResource = nullptr;
  physCollideResource = nullptr;

  soundFreeStores(keep);
  // For a restart the world and high-detail files stay loaded, and the next constructor finds them
  // through these same pointers. Otherwise each pointer is cleared after the free, because a stale
  // one would pass for a kept file.
  if (!keep) {
    raceMemoryLine("Free MasterFile Before: Used Mem=");
    if (masterFileWorld != nullptr) x_free(masterFileWorld);
    masterFileWorld = nullptr;
    masterFileWorldSize = 0;
    raceMemoryLine("Free MasterFile After: Used Mem=");
    if (masterHiResBike != nullptr) {
      x_free(masterHiResBike);
      raceMemoryLine("Free masterHiResBike: Used Mem=");
    }
    masterHiResBike = nullptr;
    if (masterHiResRider != nullptr) {
      x_free(masterHiResRider);
      raceMemoryLine("Free masterHiResRider: Used Mem=");
    }
    masterHiResRider = nullptr;
  }
  if (f != nullptr) ovFontDestroy(f);
  f = nullptr;
  pauseId = -1;
  numOfTotalRacers = numOfHumanRacers = 0;
  trackCam = nullptr;

  // Measured after the last free. With 9000k before and 8990k after, 10k is reported as lost.
  // Files loaded by this race and kept for a restart are counted in that figure too. The signed
  // casts let a gain show as a negative number.
  freeMemAfter = static_cast<uint32_t>(x_TotalMemoryFree() / 1024);
  ovReInitDrawEnv(1);
  Framecounter = 0;
  const char stars[] = "*****************************************************************\n";
  x_printf("%s", stars);
  raceMemoryLine("Used Mem Leaving Game =");
  x_printf("Free Mem Before %dk, Free Mem After %dk, Free Mem Lost %dk\n", static_cast<int>(freeMemBefore),
           static_cast<int>(freeMemAfter), static_cast<int>(freeMemBefore) - static_cast<int>(freeMemAfter));
  x_printf("%s", stars);
  x_printf("DInit QM Game\n");
}
