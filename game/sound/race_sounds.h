// The race's sound objects.
//
// raceAddRacerSounds puts a racer's set into the view: on the bike the engine
// sound of its class (acceleration 1: 125cc, 2: 250cc, else 400cc, group 1),
// landing, crash grunts and impacts (group 2), the two powerslides and the
// nitro boost (group 3); on the rider model the rider hitting the ground
// (group 2, priority weight 0); and for a human racer the gate, braking, hole
// shot, bonus, nitro earned, track bonus and all-bonuses cues (group 3,
// priority weight 0). A human racer's engine, landing, grunts and impacts
// play centred at their own volume and cannot be stolen (envelopes and
// filter off, weight 0), and its powerslides and boost have weight 0.
// Computer racers' sounds are positional with weight 1000.
//
// raceAddStadiumSounds adds the announcer and the crowd (object-less random
// sounds in group 3); addAmbientSound is the world view's hook for a track
// object whose type names an ambient sound slot.
#pragma once

#include <cstdint>

#include "game/sound/sound_settings.h"

class CPS2SoundView;
class CBikeSoundObject;
class CRandomSound;

struct RacerSounds {
  CBikeSoundObject* engine = nullptr;
  int objects = 0;  // sound objects inserted
};

RacerSounds raceAddRacerSounds(CPS2SoundView* view, int bikeId, int riderId, int acceleration, bool human,
                               const SoundSettings& settings);

struct StadiumSounds {
  CRandomSound* announcer = nullptr;
  CRandomSound* crowd = nullptr;
};
StadiumSounds raceAddStadiumSounds(CPS2SoundView* view, const SoundSettings& settings);

// The view addAmbientSound inserts into (the race's); null: the hook does nothing. The
// ambience plays at ambientSoundVolume (the race sets the effects volume, so that turning
// the effects down turns the track's ambience down too).
extern CPS2SoundView* ambientSoundView;
extern float ambientSoundVolume;
// An ambient sound (group 3) on model object `objectId` playing track slot `ambSoundId`; nothing for
// slot 0 or below or an empty slot.
void addAmbientSound(int objectId, int ambSoundId);

// The race's playlists: the nine songs in order, and the ambience stream for a world type and track type.
extern const char* const kRaceMusic[9];
const char* raceAmbienceStream(int worldType, bool indoor);
