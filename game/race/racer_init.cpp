// One racer: its bike on the grid, its track progress, its crash body, its
// views, its attributes and stunt motions, its sounds.
#include <cmath>
#include <cstring>

#include "game/ai/ai_interface.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/race_hooks.h"
#include "game/race/race.h"
#include "game/records/attributes.h"
#include "game/records/race_state.h"
#include "game/records/stunt_motions.h"
#include "game/records/stunt_tree.h"
#include "game/render/racer_views.h"
#include "game/render/view_3d.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/race_sounds.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/toolkit.h"
#include "physics/vehicle/phys_vehicle.h"
#include "physics/vehicle/raycast_vehicle.h"

bool raceAiPlayers = false;

// Sets up racer i from the ids the earlier steps left in bikeDescriptionId, riderDescriptionId and
// the texture members. Racer 0 must come first: it resets the per-race state, and its bike is the
// chase target given to each controller. Human players take the lowest indices, since i also
// indexes cameraId and the options.
uint32_t CQmGame::initRacer(uint32_t i, uint32_t isCPU) {
  static int32_t humanRiderIndex[2] = {-1, -1};
  if (i == 0) humanRiderIndex[0] = humanRiderIndex[1] = -1;
  if (i == 0) CMotionView::reportedBadData = false;  // a damaged racer model or motion is reported once a race
  const int32_t camera = isCPU ? -1 : cameraId[i];
  whoControls[i] = static_cast<int32_t>(isCPU);

  int32_t rider, kind;
  if (!isCPU) {
    rider = gameOptions->rider[i];
    kind = gameOptions->bike[i];
    humanRiderIndex[i] = rider;
  } else {
    rider = static_cast<int32_t>(i);
    // A computer racer rides as the rider of its own index unless a human took that one. If player
    // 0 chose rider 4, racer 4 rides as rider 0 instead; the second human's choice falls back to
    // rider 1 in the same way.
    if (rider == gameOptions->rider[0]) {
      rider = 0;
    } else if (numOfHumanRacers > 1 && rider == gameOptions->rider[1]) {
      rider = 1;
    }
    if (rider >= kQmRiders) rider = 0;
    kind = static_cast<int32_t>(qmRiderAttributes[rider].bike);
  }
  // kind indexes the descriptions and the attribute records below, so an unknown bike becomes bike
  // 0.
  if (kind < 0 || kind >= kQmBikes) kind = 0;

  // The bike and its physics.
  Phys::Toolkit& toolkit = *model->physToolkit;
  // With raceAiPlayers set, a human's bike is built as a computer's but keeps its player's camera;
  // whoControls then reads 2 instead of 0.
  const uint32_t builtAsCPU = isCPU != 0 || raceAiPlayers ? 1u : 0u;
  auto* b = new PhysBike(bikeDescriptionId[kind], camera, toolkit.m_defaultRigidCollection, builtAsCPU, i);
  if (!isCPU && raceAiPlayers) whoControls[i] = 2;
  bike[i] = b;
  b->setCurLap(0);
  std::memset(b->playerName, 0, sizeof b->playerName);
  // The memset and the copy of one byte less than the field leave a terminator even when the name
  // is cut.
  std::strncpy(b->playerName, qmRiderAttributes[rider].name, sizeof b->playerName - 1);
  CIntersection::getIntersectionPtr()->m_raycaster.addBodiesFromSubspace(toolkit.m_defaultSubspace, true);
  // A bike may have no vehicle, and then no action is added. Otherwise the toolkit's cleanup is
  // told of the action, which is created here with new.
  if (b->vehicle != nullptr) {
    auto* action = new Phys::PhysVehicleAction(b->vehicle);
    toolkit.m_defaultRigidCollection->addAction(action, 0);
    toolkit.m_defaultCleanup->remember(action);
  }
  // The id exists only after addObject, and the statistics, controller, views and crash body below
  // all refer to the bike by it.
  bikeId[i] = model->addObject(b);
  b->bikeStats.bikeId = bikeId[i];
  raceHooks.bike[i] = b;

  // Track progress and the grid.
  control[i] = new CAIInterface();
  control[i]->setActiveObject(bikeId[i]);
  control[i]->startPos(startSplineTime, orthogDist);

  // Drawing and the crash body.
  auto* bikeView =
      new CPhysicsDebugView(bikeId[i], bikeDescriptionId[kind], static_cast<int>(i), 2, 0, masterFileCommonObjects);
  b->dustTexID = b->dirtTexID = dustTexID;
  b->mudTexID = mudTexID;
  b->TrailTexID = TrailTexID;
  auto* crashBody = new CRiderModel(bikeId[i], riderDescriptionId[rider]);
  riderId[i] = model->addObject(crashBody);
  b->rider = crashBody;
  auto* riderView =
      new CRiderView(riderId[i], riderDescriptionId[rider], static_cast<int>(i), 1, 0, masterFileCommonObjects);
  riderView->SetBlendMotion(1, 0, 0);
  riderView->SetBikeView(bikeView);
  auto* shadow = new CShadowMotionView(bikeId[i], bikeDescriptionId[kind], bikeView, riderId[i],
                                       riderDescriptionId[rider], riderView, static_cast<int>(i));
  shadow->addLightSource(CShadowMotionView::raceLightDirection());
  for (uint32_t p = 0; p < numOfHumanRacers; ++p) {
    view[p]->insertObject(bikeView);
    view[p]->insertObject(riderView);
    view[p]->insertObject(shadow);
  }

  control[i]->setChaseTarget(bikeId[0]);
  // Options 0, 1 and 2 become 1, 2 and 3; another value is treated like 1 and gives 2.
  switch (gameOptions->difficulty) {
    case 0:
      control[i]->setDifficulty(1);
      break;
    case 1:
      control[i]->setDifficulty(2);
      break;
    case 2:
      control[i]->setDifficulty(3);
      break;
    default:
      control[i]->setDifficulty(2);
      break;
  }
  CAIBikeIter::getInstance()->addBike(b);
  trackList[i] = bikeId[i];

  // Attributes and the stunt motions.
  const _QmBikeAttributes& bikeRecord = qmBikeAttributes[kind];
  b->bikeAttributes.acceleration = bikeRecord.acceleration;
  b->bikeAttributes.topSpeed = bikeRecord.topspeed;
  b->bikeAttributes.traction = bikeRecord.traction;
  b->bikeAttributes.suspension = bikeRecord.suspension;
  const _QmRiderAttributes& riderRecord = qmRiderAttributes[rider];
  b->riderAttributes.jumping = riderRecord.jumping;
  b->riderAttributes.cornering = riderRecord.cornering;
  b->riderAttributes.stability = riderRecord.stability;
  b->riderAttributes.stunt = riderRecord.stunt;
  // A career has one human player, the career rider: its skills ride with it alone.
  if (!isCPU && i == 0) b->riderAttributes.career = careerSkillsFromOptions(*gameOptions);
  // Called once the skills and career values are in place, since it is handed the whole
  // riderAttributes record.
  giveStuntMotions(b->riderAttributes);

  // Sounds.
  if (sndView != nullptr) {
    // Hands on the volumes initSound stored, already scaled by the player's options; the announcer
    // and crowd values are left at their defaults.
    SoundSettings volumes;
    volumes.musicVol = musicVol;
    volumes.sfxVol = sfxVol;
    volumes.engineVol = engineVol;
    volumes.checkpointVol = checkpointVol;
    volumes.collisionVol = collisionVol;
    volumes.landingVol = landingVol;
    bike_snd = raceAddRacerSounds(sndView, bikeId[i], riderId[i], bikeRecord.acceleration, isCPU == 0, volumes).engine;
  }
  return 1;
}
