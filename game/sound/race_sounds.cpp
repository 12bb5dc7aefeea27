/*
 * Builds the sound objects for a race and puts them into a sound view. Each racer gets a common
 * set tied to its bike and rider ids, a human racer gets extra cues, and the stadium gets two
 * random sounds. Volumes are copied from the settings as the objects are made, so later changes to
 * the settings do not reach them. Track ambience goes through the two globals, which must be set
 * before addAmbientSound is called for it to insert anything at the wanted volume.
 */
#include "game/sound/race_sounds.h"

#include <initializer_list>

#include "game/records/racer_bike.h"
#include "game/sound/complex_sound_reader.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/engine_sounds.h"
#include "game/sound/event_sounds.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "game/sound/stereo_sound_reader.h"

// While this is null addAmbientSound returns at once, so track objects added before it is set get
// no ambience.
CPS2SoundView* ambientSoundView = nullptr;
float ambientSoundVolume = 1.0f;

const char* const kRaceMusic[9] = {
    "cdrom0:\\AUDIO\\QUARLEN.STM",  "cdrom0:\\AUDIO\\FERNOLD.STM", "cdrom0:\\AUDIO\\PAVRINE.STM",
    "cdrom0:\\AUDIO\\TROMVEL.STM",  "cdrom0:\\AUDIO\\ZEK.STM",     "cdrom0:\\AUDIO\\KESTRAVO.STM",
    "cdrom0:\\AUDIO\\GORVAN.STM",   "cdrom0:\\AUDIO\\DUSTBOWL.STM", "cdrom0:\\AUDIO\\PLINDOR.STM"};

namespace {

constexpr int kWorldNight = 1, kWorldSunset = 3, kWorldDesert = 4;

// Makes a flag-driven sound of type T, which must take (object, group, int) and have the
// CBikeStateSound fields. The new object owns the reader and deletes it.
template <typename T>
T* stateSound(int object, int group, uint32_t flag, CSoundReader* reader, float volume) {
  auto* s = new T(object, group, 0);
  // This is a bit number, not a mask: checkTrigger shifts 1 left by it.
  s->f = static_cast<int32_t>(flag);
  s->notf = -1;
  s->snd = reader;
  s->volume = volume;
  return s;
}

CSoundReader* reader(int id) { return CSoundFactory::getReader(id); }

// Gathers several sounds under one reader set to randomize, so a single trigger can serve a whole
// family such as the grunts.
CComplexSoundReader* randomOneShot(std::initializer_list<int> ids) {
  auto* c = new CComplexSoundReader();
  for (int id : ids) c->addSound(reader(id));
  c->setRandomize(true);
  return c;
}

}  // namespace

const char* raceAmbienceStream(int worldType, bool indoor) {
  // Night, sunset and desert are settled before indoor is looked at, so an indoor night race gets
  // the night stream, not the stadium one.
  if (worldType == kWorldNight || worldType == kWorldSunset) return "cdrom0:\\AUDIO\\NIGHT.STM";
  if (worldType == kWorldDesert) return "cdrom0:\\AUDIO\\DESERT.STM";
  return indoor ? "cdrom0:\\AUDIO\\STADIUM.STM" : "cdrom0:\\AUDIO\\DAYTIME1.STM";
}

RacerSounds raceAddRacerSounds(CPS2SoundView* view, int bikeId, int riderId, int acceleration, bool human,
                               const SoundSettings& s) {
  RacerSounds out;
  // With no view nothing is allocated: the caller gets a null engine and a count of 0.
  if (view == nullptr) return out;
  using I = CQMSoundIDs;
  CBikeSoundObject* engine;
  if (acceleration == 1)
    engine = new C125ccEngineSoundObject(bikeId);
  else if (acceleration == 2)
    engine = new C250ccEngineSoundObject(bikeId);
  else
    engine = new C400ccEngineSoundObject(bikeId);
  engine->volume = s.engineVol;
  out.engine = engine;

  auto* landing = stateSound<CLandingSound>(bikeId, 2, BIKE_LAND, reader(I::landingId), s.landingVol);
  auto* grunts = stateSound<CBikeStateSound>(
      bikeId, 2, BIKE_CRASH,
      randomOneShot({I::grunt_1Id, I::grunt_2Id, I::grunt_3Id, I::grunt_4Id, I::grunt_5Id, I::grunt_6Id, I::grunt_7Id,
                     I::grunt_8Id}),
      s.sfxVol);
  auto* impacts = new CCollisionSound(bikeId, 2);
  impacts->volume = s.collisionVol;
  // Left and right slides are separate objects with their own readers and edge states, so going
  // straight from one slide to the other still fires.
  auto* slideLeft = stateSound<CBikeStateSound>(bikeId, 3, BIKE_POWERSLIDE_LEFT, reader(I::powerslideId), s.sfxVol);
  auto* slideRight = stateSound<CBikeStateSound>(bikeId, 3, BIKE_POWERSLIDE_RIGHT, reader(I::powerslideId), s.sfxVol);
  auto* boost = stateSound<CBikeStateSound>(bikeId, 3, BIKE_NITRO_BOOST, reader(I::nitroId), s.sfxVol);
  // Tied to the rider's id, not the bike's, because its trigger casts the object to CRiderModel
  // and does not fire on anything else.
  auto* fall = new CRiderCollisionSound(riderId, 2, I::riderfallId);
  fall->volume = s.collisionVol;
  // Set for computer racers too, unlike the other weights, which change only for a human.
  fall->priorityMult = 0;

  CSoundObject* all[] = {engine, landing, grunts, impacts, slideLeft, slideRight, boost, fall};
  if (human) {
    // The casts give the braced list a single element type; without them the loop would not
    // compile.
    for (CSoundObject* o : {static_cast<CSoundObject*>(engine), static_cast<CSoundObject*>(landing),
                            static_cast<CSoundObject*>(grunts), static_cast<CSoundObject*>(impacts)}) {
      o->envelopesEnabled = 0;
      o->filterEnabled = 0;
      o->priorityMult = 0;
    }
    for (CSoundObject* o : {static_cast<CSoundObject*>(slideLeft), static_cast<CSoundObject*>(slideRight),
                            static_cast<CSoundObject*>(boost)})
      o->priorityMult = 0;
  }
  // The changes for a human racer are made before insertion, so the view receives each object
  // fully set up.
  for (CSoundObject* o : all) {
    view->insertObject(o);
    ++out.objects;
  }
  // A computer racer ends here with 8 objects; a human goes on to add 7 cues, for 15.
  if (!human) return out;

  // These cues fire on a rising flag edge, so a flag held on over several calls sounds once. The
  // two-sided ones use a stereo reader in place of a single voice.
  CSoundObject* cues[] = {
      stateSound<CBikeStateSound>(bikeId, 3, BIKE_PASSED_GATE, new CStereoSoundReader(I::checkpointLId, I::checkpointRId),
                                  s.checkpointVol),
      stateSound<CBrakingSound>(bikeId, 3, BIKE_BRAKING, reader(I::brakeId), s.sfxVol),
      stateSound<CBikeStateSound>(bikeId, 3, BIKE_HOLESHOT, new CStereoSoundReader(I::holeshotLId, I::holeshotRId),
                                  s.sfxVol),
      stateSound<CBikeStateSound>(bikeId, 3, BIKE_BONUS_PICKUP, reader(I::bonusId), s.sfxVol),
      stateSound<CBikeStateSound>(bikeId, 3, BIKE_NITRO_EARNED, reader(I::getNitroId), s.sfxVol),
      stateSound<CBikeStateSound>(bikeId, 3, BIKE_TRACK_BONUS_RECIEVED,
                                  new CStereoSoundReader(I::trophyLId, I::trophyRId), s.sfxVol),
      stateSound<CBikeStateSound>(bikeId, 3, BIKE_ALL_TRACK_BONUS_RECIEVED,
                                  new CStereoSoundReader(I::tbonusLId, I::tbonusRId), s.sfxVol)};
  for (CSoundObject* o : cues) {
    o->priorityMult = 0;
    view->insertObject(o);
    ++out.objects;
  }
  return out;
}

StadiumSounds raceAddStadiumSounds(CPS2SoundView* view, const SoundSettings& s) {
  StadiumSounds out;
  if (view == nullptr) return out;
  using I = CQMSoundIDs;
  auto* announcer = new CRandomSound(-2, 3, 0);
  announcer->snd = randomOneShot({I::announcer_1Id, I::announcer_2Id, I::announcer_3Id, I::announcer_4Id,
                                  I::announcer_6Id, I::announcer_7Id, I::announcer_8Id});
  announcer->odds = s.announcerFreq;
  announcer->volume = s.announcerVol;
  // Half of this is the largest offset either way: an announcer volume of 0.5 plays between 0.35
  // and 0.65, redrawn at each firing.
  announcer->volumeVariation = 0.3f;
  announcer->panVariation = 0.9f;
  view->insertObject(announcer);

  auto* crowd = new CRandomSound(-2, 3, 0);
  auto* cheers = new CComplexSoundReader();
  const int pairs[7][2] = {{I::cheer_1LId, I::cheer_1RId}, {I::cheer_2LId, I::cheer_2RId},
                           {I::cheer_3LId, I::cheer_3RId}, {I::cheer_4LId, I::cheer_4RId},
                           {I::cheer_5LId, I::cheer_5RId}, {I::cheer_6LId, I::cheer_6RId},
                           {I::cheer_7LId, I::cheer_7RId}};
  for (const auto& pair : pairs) {
    auto* stereo = new CStereoSoundReader(pair[0], pair[1]);
    // A pair whose low four flag bits are all zero is left out of the cheers. It has not been
    // handed to the complex reader yet, so it is deleted here.
    if ((stereo->flags & 0xF) == 0) {
      delete stereo;
      continue;
    }
    cheers->addSound(stereo);
  }
  cheers->setRandomize(true);
  crowd->snd = cheers;
  // The odds apply to each poll, not each second, so polling more often makes the crowd cheer more
  // often.
  crowd->odds = s.crowdFreq;
  crowd->volume = s.crowdVol;
  crowd->volumeVariation = 0.3f;
  crowd->panVariation = 0.3f;
  view->insertObject(crowd);
  out.announcer = announcer;
  out.crowd = crowd;
  return out;
}

void addAmbientSound(int objectId, int ambSoundId) {
  if (ambientSoundView == nullptr || ambSoundId <= 0) return;
  CSoundReader* r = CSoundFactory::getReader(CQMSoundIDs::getGlobalIdFromWorldId(ambSoundId));
  // Tested before the sound object is made, so an empty slot leaves nothing in the view.
  if (r == nullptr) return;
  auto* sound = new CAmbientSound(objectId, 3, r);
  // Read once, at creation: changing ambientSoundVolume later does not alter ambience already
  // added.
  sound->volume = ambientSoundVolume;
  ambientSoundView->insertObject(sound);
}
