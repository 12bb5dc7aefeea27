// CPhysicsDebugView: one racer's motorbike, an animated model view over the
// bike's model object (a PhysBike). The skeleton plays the poses the rider
// view chooses (it sets this view's frames every picture and loads the bike
// half of each stunt through doStunt); on top of the pose, render drives four
// bones from the physics: the wheels (bones 4 and 11) spin with the wheels'
// spin velocities, the swing arm (bone 10) turns and the fork (bone 3) slides
// with the suspension's compression while the bike is near the ground.
// Wheels and suspension hold still while the race is paused.
#pragma once

#include <cstdint>

#include "game/render/motion_view.h"

class PhysBike;

class CPhysicsDebugView : public CMotionView {
 public:
  // As CMotionView (the mirror flag is ignored).
  CPhysicsDebugView(int objectId, int descriptionId, int playerNumber, int motion, unsigned int mirror,
                    void* worldFile);
  ~CPhysicsDebugView() override = default;

  void render(C3DView* view) override;
  // UpdateFrame, unless the race is paused.
  void update(C3DView* view, float dt) override;
  // Samples the pose at the frames the rider view set: the current motion
  // held on its last frame, or a five-picture blend towards the blend motion
  // (weights 0, 0.2, 0.4, 0.6, 0.8), which then becomes current.
  void UpdateFrame(C3DView* view, unsigned int flags) override;
  // The bike half of a stunt or pose change: `motion` at once (blend 0) or
  // blended in (blend non-zero), the mirror flag with it.
  void doStunt(int motion, int mirror, int blend);

  // The bones the physics drives, from the bike's state; render calls it.
  // Wheels turn only with `wheels`, the suspension only with `suspension`.
  void driveBones(PhysBike& bike, bool wheels, bool suspension);

  uint8_t inStunt = 0;
  float frontWheelAngle = 0.0f;  // radians, in [0, pi)
  float backWheelAngle = 0.0f;
  float transCount = 0.0f;  // pictures done of the current blend
};
