// The race object's set-up steps: sound, world, sky, arena, the bikes' and
// riders' resources and the heads-up displays.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/random.h"
#include "engine/sound/sound.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/race/hud.h"
#include "game/race/pause.h"
#include "game/race/race_internal.h"
#include "game/records/race_state.h"
#include "game/records/track_bonus.h"
#include "game/render/camera.h"
#include "game/render/view_3d.h"
#include "game/render/world_view.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/complex_sound_reader.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/mixer.h"
#include "game/sound/race_sounds.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "game/sound/sound_loading.h"
#include "game/sound/sound_settings.h"
#include "game/sound/stereo_sound_reader.h"
#include "game/world/complex_static_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"
#include "platform/iop/iop_memory.h"

namespace {

// Common master sub-files of the bikes and riders.
constexpr unsigned kLabelRiderTextures2 = 3;  // two per rider
constexpr unsigned kLabelRiderTextures1 = 4;  // one per rider
constexpr unsigned kLabelBikeTexturesA = 5;
constexpr unsigned kLabelBikeTexturesB = 6;
constexpr int kBikeKinds = 13;
constexpr int kRiders = 9;

// World file labels.
constexpr unsigned kWorldLabelTrack = 0;
constexpr unsigned kWorldLabelImages = 2;
constexpr unsigned kWorldLabelArena = 7;

// Kept at file scope because the arena's description stores only its address, which has to stay
// valid after initArena returns.
_Info arenaInfo{};  // the arena's object info: hit sound 1


// A texture from a sub-file of `image` (label and index, or index alone with label -1) into the texture store.
int32_t addTexture(void* image, int label, int index) {
  // The result is the store's id, or -1 when the image, the sub-file or its length is missing; the
  // high-resolution textures of bikes and riders are tested for it before use.
  if (image == nullptr) return -1;
  CFileManager* files = CFileManager::getFileManager();
  void* at = nullptr;
  int32_t length = 0;
  // A negative label means that index addresses the sub-file directly, as for the dust texture at
  // 137; otherwise index counts within the label, so bike kind 3 is entry 3 of its label.
  if (label < 0) {
    at = files->loadSubFile(image, static_cast<unsigned>(index));
    length = files->getSubFileLength(image, static_cast<unsigned>(index));
  } else {
    WorldSubFile sub;
    if (worldSubFile(image, static_cast<unsigned>(label), index, sub)) {
      at = sub.at;
      length = sub.length;
    }
  }
  if (at == nullptr || length <= 0) return -1;
  return CResourceStorage<CTexture>::instance.add(new CTexture(static_cast<_FS_BITMAP*>(at), length));
}

int32_t addGeometry(void* block) {
  if (block == nullptr) return -1;
  return CResourceStorage<CGeometry>::instance.add(new CGeometry(block));
}

int32_t addCommonGeometry(void* common, int index) {
  return addGeometry(CFileManager::getFileManager()->loadSubFile(common, static_cast<unsigned>(index)));
}

int32_t addCommonCollision(void* common, int index) {
  CFileManager* files = CFileManager::getFileManager();
  void* at = files->loadSubFile(common, static_cast<unsigned>(index));
  const int32_t length = files->getSubFileLength(common, static_cast<unsigned>(index));
  if (at == nullptr || length <= 0) return -1;
  return CResourceStorage<CPhysCollide>::instance.add(new CPhysCollide(static_cast<unsigned int*>(at), length));
}

// Appends a geometry id to a description's levels, counting it once when new.
void addLevel(CObjectDescription& d, int32_t geometry) {
  // The id is compared with those already listed before it is appended. Adding ids 5, 5, 2 gives a
  // list of three levels and a numUniqueGeometry of 2, which is the split-screen case of the bikes
  // and riders.
  bool seen = false;
  for (int32_t g : d.geometryIdList) seen = seen || g == geometry;
  d.geometryIdList.push_back(geometry);
  if (!seen) ++d.numUniqueGeometry;
}

template <typename T>
void emptyStore(CResourceStorage<T>& store) {
  // The store owns its entries through raw pointers, so each is deleted before the list is
  // cleared; ids given out earlier must not be looked up afterwards.
  for (T* entry : store.data) delete entry;
  store.data.clear();
  store.data.shrink_to_fit();
}

// The view object of a race-built model object in every player's view.
void drawInEveryView(C3DViewObject* object) {
  for (uint32_t p = 0; p < CQmGame::numOfHumanRacers; ++p) CQmGame::view[p]->insertObject(object);
}

}  // namespace

// Descriptions hold ids into the other three stores, so the four are emptied together; keeping the
// descriptions alone would leave ids that no longer match.
void raceEmptyStores() {
  emptyStore(CResourceStorage<CGeometry>::instance);
  emptyStore(CResourceStorage<CTexture>::instance);
  emptyStore(CResourceStorage<CObjectDescription>::instance);
  emptyStore(CResourceStorage<CPhysCollide>::instance);
}

int raceEnvelopeMapCount() { return static_cast<int>(envelopeStore().data.size()); }
int raceSoundStorageCount() { return static_cast<int>(soundStore().data.size()); }

// Builds the sound side in dependency order: the memory manager, then the view and mixer built on
// it, then track sounds and volumes. The same keep flag goes to the manager and both loaders, so a
// restart keeps or reloads all of them alike.
uint32_t CQmGame::initSound(uint32_t restart) {
  // What a restart keeps must be there to keep.
  const bool keep = restart != 0 && pAmm != nullptr;
  pAmm = soundStartMemoryManager(keep, pAmm);
  sndView = new CPS2SoundView(pAmm);
  pcmMixer = soundLoadGameSounds(*fileManager, *pAmm, keep);
  sndView->addMixer(pcmMixer);
  sndView->_cameraID = cameraId[0];
  soundLoadTrackSounds(*fileManager, *pAmm, gameOptions->WorldFile, gameOptions->trackType == TRACKTYPE_INDOOR, keep);

  // Mixing values: "AUDIO\sound.txt" over the defaults, times the player's volumes.
  SoundSettings settings;
  const bool read = soundSettingsLoad(settings);
  soundSettingsScale(settings, gameOptions->soundVolume, gameOptions->engineVolume, gameOptions->musicVolume);
  musicVol = settings.musicVol;
  sfxVol = settings.sfxVol;
  engineVol = settings.engineVol;
  checkpointVol = settings.checkpointVol;
  collisionVol = settings.collisionVol;
  landingVol = settings.landingVol;
  announcerVol = settings.announcerVol;
  crowdVol = settings.crowdVol;
  announcerFreq = settings.announcerFreq;
  crowdFreq = settings.crowdFreq;
  if (read)
    sndView->setVolume(musicVol, sfxVol);
  else
    sndView->setVolume(0.2f, 0.8f);
  ovSoundSetMasterVolume(1.0f);
  if (gameOptions->audioType == 0) {
    ovSoundSetSpeakerConfig(0);
  } else if (gameOptions->audioType == 1 || gameOptions->audioType == 2) {
    ovSoundSetSpeakerConfig(3);
  }
  // Limits are shifted by one: limits[0] to limits[2] go to groups 1 to 3, and group 0 is left
  // alone.
  for (int k = 0; k < 3; ++k) pcmMixer->soundGroupLimits[k + 1] = settings.limits[k];

  // Track objects' ambience goes into this view; the stadium has its announcer and crowd.
  ambientSoundView = sndView;
  ambientSoundVolume = sfxVol;
  CWorldView::ambientSoundHook = addAmbientSound;
  if (gameOptions->trackType == TRACKTYPE_INDOOR) {
    // The seed drops the fraction of globalTime, so 12.3 and 12.9 both seed 12. It is set before
    // the stadium sounds are added, and a later std::rand in initMusic draws from the same
    // sequence.
    std::srand(static_cast<unsigned>(globalTime));
    raceAddStadiumSounds(sndView, settings);
  }

  // The music or the ambience starts once the world file has said what kind of world this is
  // (buildTrackAndRacers, after initWorld).
  return 1;
}

// Without a sound view there is nothing to play, which counts as success. The playlist is set
// before the song, since the song number is a position in it; the remainder by 9 gives 0 to 8.
uint32_t CQmGame::initMusic() {
  if (sndView == nullptr) return 1;
  sndView->setPlaylist(9, kRaceMusic);
  sndView->playlistSetSong(std::rand() % 9);
  // The music value already carries the options' music volume; it is applied once more here.
  sndView->setVolume(musicVol * gameOptions->musicVolume, 0.8f);
  musicOn = true;
  return 1;
}

// The counterpart of initMusic, with a playlist of one stream. The stream depends on
// CWorldModel::worldType, so the world has to be loaded first; musicOn tells which of the two was
// started last.
uint32_t CQmGame::initAmbience() {
  if (sndView == nullptr) return 1;
  const char* stream =
      raceAmbienceStream(static_cast<int>(CWorldModel::worldType), gameOptions->trackType == TRACKTYPE_INDOOR);
  sndView->setPlaylist(1, &stream);
  sndView->setVolume(gameOptions->soundVolume, 0.8f);
  musicOn = false;
  return 1;
}

// Registers the world before creating its view, because the view needs the world's id. A damaged
// file still returns 1: the message in fault is the failure signal, and thresholds, terrain and
// bonuses are then not set up, so a caller must look at fault before running the later steps.
uint32_t CQmGame::initWorld() {
  world = new CWorldModel();
  model->worldId = model->addObject(world);
  trackCam = new CTrackCamera();
  trackCamID = model->addObject(trackCam);
  worldView = new CWorldView(masterFileWorld, masterFileWorldSize, model->worldId, -1);
  if (worldView->loaded.fault != nullptr) {
    std::snprintf(worldFault, sizeof worldFault, "the world file WORLD\\%s is damaged (%s)", gameOptions->WorldFile,
                  worldView->loaded.fault);
    fault = worldFault;
    // Not yet in any view: nothing else would free it.
    delete worldView;
    worldView = nullptr;
    return 1;
  }

  C3DViewObject::setDrawingThresholds(gameOptions->trackType, splitScreen != 0);

  qmHeightfield = addTerrainBody(model);

  WorldSubFile bonuses;
  if (worldSubFile(masterFileWorld, kWorldLabelTrack, 2, bonuses))
    CTrackBonus::addTrackBonusBlock(bonuses.at, bonuses.length);
  return 1;
}

// Uses world for the centre, so initWorld has to have run first. A world file without a sky
// sub-file is accepted and leaves the race without one.
uint32_t CQmGame::initSky() {
  WorldSubFile sky;
  if (!worldSubFile(masterFileWorld, kWorldLabelImages, 1, sky)) return 1;
  const int32_t geometry = addGeometry(sky.at);
  auto* description = new CObjectDescription();
  for (int level = 0; level < 3; ++level) addLevel(*description, geometry);
  const int32_t descriptionId = CResourceStorage<CObjectDescription>::instance.add(description);
  auto* object = new CModelObject();
  object->descriptionId = descriptionId;
  object->position = world->getWorldCenter();
  const int32_t id = model->addObject(object);
  auto* drawn = new C3DViewObject(id, descriptionId);
  drawn->clipType = CLIP_TYPE_TRICLIP;
  drawInEveryView(drawn);
  return 1;
}

// Builds one description from two sub-files of the arena label, index 0 to draw and index 1 to
// collide with, then a static body and its view object. A world with nothing under that label gets
// no arena.
uint32_t CQmGame::initArena() {
  if (worldSubFileCount(masterFileWorld, kWorldLabelArena) == 0) return 1;
  auto* description = new CObjectDescription();
  WorldSubFile mesh;
  if (worldSubFile(masterFileWorld, kWorldLabelArena, 1, mesh) && mesh.length > 0)
    description->collisionIdList.push_back(CResourceStorage<CPhysCollide>::instance.add(
        new CPhysCollide(reinterpret_cast<unsigned int*>(mesh.at), mesh.length)));
  WorldSubFile geometry;
  if (worldSubFile(masterFileWorld, kWorldLabelArena, 0, geometry)) {
    const int32_t g = addGeometry(geometry.at);
    for (int level = 0; level < 3; ++level) addLevel(*description, g);
  }
  arenaInfo = _Info{};
  arenaInfo.hitSoundId = 1;
  description->typeInfo = &arenaInfo;
  const int32_t descriptionId = CResourceStorage<CObjectDescription>::instance.add(description);
  auto* arena = new CPhysComplexStaticRigidObject(descriptionId);
  arena->position = world->getWorldCenter();
  // This one world overrides the height of the centre with -1500 and keeps its x and z. The
  // position must be final before updateModelWorld runs.
  if (std::strcmp(gameOptions->WorldFile, "f01.bin") == 0) arena->position.y = -1500.0f;
  arena->updateModelWorld();
  const int32_t id = model->addObject(arena);
  auto* drawn = new C3DViewObject(id, descriptionId);
  drawn->clipType = CLIP_TYPE_TRICLIP;
  drawInEveryView(drawn);
  return 1;
}

// Loads textures, geometry, shadow and collision meshes once, then makes 13 descriptions that
// share the geometry and differ in their textures. initRacer picks one through bikeDescriptionId,
// so this has to run before it.
uint32_t CQmGame::initBikeResources() {
  void* common = masterFileCommonObjects;
  int32_t labelA[kBikeKinds], labelB[kBikeKinds];
  for (int k = 0; k < kBikeKinds; ++k) labelA[k] = addTexture(common, kLabelBikeTexturesA, k);
  for (int k = 0; k < kBikeKinds; ++k) labelB[k] = addTexture(common, kLabelBikeTexturesB, k);
  const bool onePlayer = numOfHumanRacers == 1;
  const int32_t hiRes = onePlayer ? addTexture(masterHiResBike, 0, 0) : -1;
  dustTexID = addTexture(common, -1, 137);
  mudTexID = addTexture(common, -1, 136);
  TrailTexID = addTexture(common, -1, 142);
  const int32_t low = addCommonGeometry(common, 75);
  const int32_t mid = addCommonGeometry(common, 76);
  // On split screen nothing is loaded for the closest level: the levels become 76, 76, 75 with two
  // unique geometries. Otherwise they are 77, 76, 75 with three.
  const int32_t detailed = splitScreen ? mid : addCommonGeometry(common, 77);
  const int32_t shadow = addCommonGeometry(common, 78);
  const int32_t meshes[3] = {addCommonCollision(common, 71), addCommonCollision(common, 72),
                             addCommonCollision(common, 73)};
  bikeInfo = _Info{};
  bikeInfo.hitSoundId = 0;
  bikeInfo.ambSoundId = 255;
  for (int k = 0; k < kBikeKinds; ++k) {
    auto* d = new CObjectDescription();
    addLevel(*d, detailed);
    addLevel(*d, mid);
    addLevel(*d, low);
    d->shadowGeometryIdList.push_back(shadow);
    // Only the bike the single player chose gets the high-resolution texture; for the other kinds,
    // and with more players, list 0 stays empty.
    if (onePlayer && k == gameOptions->bike[0] && hiRes >= 0) d->textureIdList[0].push_back(hiRes);
    d->textureIdList[1].push_back(labelB[k]);
    d->textureIdList[2].push_back(labelA[k]);
    for (int32_t m : meshes) d->collisionIdList.push_back(m);
    d->typeInfo = &bikeInfo;
    bikeDescriptionId[k] = CResourceStorage<CObjectDescription>::instance.add(d);
  }
  return 1;
}

uint32_t CQmGame::initRiderResources() {
  void* common = masterFileCommonObjects;
  const bool onePlayer = numOfHumanRacers == 1;
  int32_t hiRes[2] = {-1, -1};
  if (onePlayer) {
    hiRes[0] = addTexture(masterHiResRider, 0, 0);
    hiRes[1] = addTexture(masterHiResRider, 0, 1);
  }
  // Rider r owns two consecutive entries of pairs, 2r and 2r + 1: rider 4 has 8 and 9. Those two
  // go to texture list 1, while the one from singles goes to list 2.
  int32_t pairs[2 * kRiders], singles[kRiders];
  for (int i = 0; i < 2 * kRiders; ++i) pairs[i] = addTexture(common, kLabelRiderTextures2, i);
  for (int r = 0; r < kRiders; ++r) singles[r] = addTexture(common, kLabelRiderTextures1, r);
  // Split screen draws the middle level up close: the same geometry, made once.
  const int32_t detailedOwn = splitScreen ? -1 : addCommonGeometry(common, 81);
  const int32_t mid = addCommonGeometry(common, 80);
  const int32_t detailed = splitScreen ? mid : detailedOwn;
  const int32_t low = addCommonGeometry(common, 79);
  const int32_t shadow = addCommonGeometry(common, 82);
  const int32_t mesh = addCommonCollision(common, 74);
  for (int r = 0; r < kRiders; ++r) {
    auto* d = new CObjectDescription();
    addLevel(*d, detailed);
    addLevel(*d, mid);
    addLevel(*d, low);
    d->shadowGeometryIdList.push_back(shadow);
    d->collisionIdList.push_back(mesh);
    if (onePlayer && r == gameOptions->rider[0])
      for (int32_t t : hiRes)
        if (t >= 0) d->textureIdList[0].push_back(t);
    d->textureIdList[1].push_back(pairs[2 * r]);
    d->textureIdList[1].push_back(pairs[2 * r + 1]);
    d->textureIdList[2].push_back(singles[r]);
    riderDescriptionId[r] = CResourceStorage<CObjectDescription>::instance.add(d);
  }
  return 1;
}

void CQmGame::allHudsOff() {
  for (uint32_t p = 0; p < numOfHumanRacers && p < 2; ++p) {
    // Tolerates a missing model, an id not yet set and an id that names another kind of object:
    // each gives null and the player is skipped.
    auto* hud = model != nullptr && hudId[p] >= 0 ? dynamic_cast<CHudModel*>(model->getObject(hudId[p])) : nullptr;
    if (hud != nullptr) hud->allHudOff();
  }
}

uint32_t CQmGame::initHud(CCamera* camera, uint32_t player) {
  // The radar texture is shared by the players: the first call loads it and later calls find the
  // id set. A failed load leaves -1, so the next call tries again.
  if (radarTexId == -1) radarTexId = addTexture(masterFileWorld, kWorldLabelImages, 2);
  hudModel = new CHudModel(player);
  // The model object is registered first, since the drawn display refers to it by id; hudId keeps
  // it for allHudsOff, while hudModel holds only the latest one.
  hudId[player] = model->addObject(hudModel);
  auto* hud = new CHud(masterFileCommonObjects, trackList, hudId[player], radarTexId, view[player]);
  view[player]->insertObject(hud);
  if (camera != nullptr) camera->hudPointer = hud;
  return 1;
}
