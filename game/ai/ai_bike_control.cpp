#include "game/ai/ai_bike_control.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/ai_precalc.h"
#include "game/ai/decision_maker.h"
#include "game/bike/phys_bike.h"

namespace {

struct ButtonWiring {
  uint32_t button;
  uint32_t control;
  int analog;  // -1: no analog byte
};

constexpr ButtonWiring kWiring[] = {
    {kAiButtonLeft, kControlLeft, PARM_LEFT},
    {kAiButtonRight, kControlRight, PARM_RIGHT},
    {kAiButtonAccel, kControlAccel, PARM_ACCEL},
    {kAiButtonStuntA, kControlStuntA, -1},
    {kAiButtonStuntB, kControlStuntB, -1},
    {kAiButtonDown, kControlDown, PARM_DOWN},
    {kAiButtonUp, kControlUp, PARM_UP},
    {kAiButtonNitro, kControlNitro, PARM_NITRO},
    {kAiButtonCamera, kControlCamera, PARM_CAMERA},
    {kAiButtonBrake, kControlBrake, PARM_BRAKE},
    {kAiButtonSlide, kControlWhip, -1},
    {kAiButtonPreLoad, kControlPreload, -1},
    {kAiButtonInStunt, 0, -1},
};

const ButtonWiring& wiringOf(uint32_t button) {
  for (const ButtonWiring& w : kWiring)
    if (w.button == button) return w;
  return kWiring[std::size(kWiring) - 1];
}

constexpr uint32_t kDirectionButtons = kAiButtonLeft | kAiButtonRight | kAiButtonUp | kAiButtonDown;

}  // namespace

CAIBikeControl::~CAIBikeControl() { delete pBikeController; }

void CAIBikeControl::initWithBikeID(int bikeID) {
  if (pBikeController == nullptr) {
    pBikeController = new CBikeController();
    pBikeController->stuntDelay = kStuntHoldDecisions;
  }
  pBikeController->bikeID = bikeID;
}

bool CAIBikeControl::press(uint32_t button) {
  const ButtonWiring& w = wiringOf(button);
  const bool fresh = (buttonFlags & button) == 0;
  buttonFlags |= button;
  controlFlags |= w.control;
  if (w.analog >= 0) analogControl[w.analog] = 255;
  return fresh;
}

void CAIBikeControl::release(uint32_t buttons) {
  for (const ButtonWiring& w : kWiring) {
    if ((buttons & w.button) == 0) continue;
    buttonFlags &= ~w.button;
    controlFlags &= ~w.control;
    if (w.analog >= 0) analogControl[w.analog] = 0;
  }
}

void CAIBikeControl::pressTimed(uint32_t button) {
  if (press(button)) buttonTime = JITTER_CONTROL;
}

int CAIBikeControl::TranslateAndAppend(const CAIControlPacket& orders, std::vector<CPacket>& packets, bool altLine,
                                       int frames) {
  if (pBikeController == nullptr) return 0;
  UseTheControls(orders, pBikeController->bikeID, altLine, frames);
  std::memcpy(pBikeController->analogControl, analogControl, sizeof analogControl);
  pBikeController->controlFlags = controlFlags;
  const size_t before = packets.size();
  pBikeController->fillPackets(packets);
  return static_cast<int>(packets.size() - before);
}

void CAIBikeControl::UseTheControls(const CAIControlPacket& orders, int bikeID, bool altLine, int frames) {
  buttonTime -= frames;

  if (orders.aiFlags & kAiStunt) {
    // The stunt's directions are its own, not a lean towards a pitch.
    if (PhysBike* bike = aiBikeAt(bikeID)) bike->pitchAimSet = 0;
    if ((buttonFlags & kAiButtonInStunt) == 0) {
      buttonFlags |= kAiButtonInStunt;
      release(~kAiButtonInStunt);
      if (orders.stuntI2 == STUNT_TYPE_A || orders.stuntI2 == STUNT_TYPE_BOTH) press(kAiButtonStuntA);
      if (orders.stuntI2 == STUNT_TYPE_B || orders.stuntI2 == STUNT_TYPE_BOTH) press(kAiButtonStuntB);
      return;
    }
    uint32_t hold = 0;
    switch (orders.stuntInfo) {
      case DIR_LEFT:
        hold = kAiButtonLeft;
        break;
      case DIR_RIGHT:
        hold = kAiButtonRight;
        break;
      case DIR_UP:
        hold = kAiButtonUp;
        break;
      case DIR_DOWN:
        hold = kAiButtonDown;
        break;
      default:
        break;
    }
    release(kDirectionButtons & ~hold);
    if (hold != 0) press(hold);
    return;
  }

  // A stunt reads nothing of the bike; the rest steers by its heading and speed.
  PhysBike* bike = aiBikeAt(bikeID);
  if (bike == nullptr) return;
  bike->pitchAimSet = 0;
  const qmVector3d v = bike->linearVelocity * 100.0f;
  const float s = std::sqrt(v * v);
  const qmVector3d& f = bike->forwardDir;
  const qmVector3d side{f.z, 0.0f, -f.x};
  const float k = side * orders.moveVec;
  const float t = orders.tolerance;

  release(kAiButtonCamera | kAiButtonBrake | kAiButtonNitro | kAiButtonStuntB | kAiButtonStuntA | kAiButtonInStunt);

  if (orders.aiFlags & kAiInAir) {
    // The bike's landing estimate, asked for the rider's own riding, leans the bike by the same rule to touchdown.
    bike->pitchAimSet = 1;
    bike->pitchAimY = orders.moveVec.y;
    bike->pitchAimTolerance = t;
    const float e = f.y - orders.moveVec.y;
    if (e < -t) {
      press(kAiButtonUp);
      release(kAiButtonDown);
    } else if (e > t) {
      press(kAiButtonDown);
      release(kAiButtonUp);
    } else {
      release(kAiButtonUp | kAiButtonDown);
    }
    release(kAiButtonLeft | kAiButtonRight);
    return;
  }

  if (buttonTime <= 0 || altLine) {
    if (k > t) pressTimed(kAiButtonRight);
    if (k < -t) pressTimed(kAiButtonLeft);
    if ((orders.aiFlags & kAiNitro) && bike->nitrosAvailable != 0) pressTimed(kAiButtonNitro);
  }
  if (orders.aiFlags & kAiWheelie) press(kAiButtonStuntA);
  if (orders.aiFlags & kAiPowerSlide)
    press(kAiButtonSlide);
  else
    release(kAiButtonSlide);
  if (orders.aiFlags & kAiPreLoad)
    press(kAiButtonPreLoad);
  else
    release(kAiButtonPreLoad);

  if (k > t) {
    release(kAiButtonLeft);
  } else if (k < -t) {
    release(kAiButtonRight);
  } else if (orders.moveVec * v < 0.0f) {
    // Moving away from the wanted direction: keep turning one way until it is ahead again.
    pressTimed(kAiButtonRight);
    release(kAiButtonLeft);
  } else {
    release(kAiButtonLeft | kAiButtonRight);
  }

  const int32_t speed = orders.speed;
  if (buttonFlags & kAiButtonSlide) {
    if ((orders.aiFlags & kAiSlideBrake) && s > 500.0f) {
      press(kAiButtonBrake);
      release(kAiButtonAccel);
    } else {
      release(kAiButtonBrake);
    }
    slideSpeed = std::max(slideSpeed, speed);
  } else if (orders.aiFlags & kAiBrake) {
    // Too fast for a bend ahead: brake for as long as the orders ask.
    press(kAiButtonBrake);
    release(kAiButtonAccel);
    brakeTime = 0;
    lastSpeed = speed;
  } else if (((orders.aiFlags & kAiCoast) ? std::max(lastSpeed, slideSpeed) : lastSpeed) - speed >
             2 * std::max(frames, 1) - 1) {
    // A fall of more than 1 brakes for the decision, which lasts `frames`
    // pictures: at a stride of N only a fall N times as large brakes, so that
    // the rider brakes as long in all as it would deciding every picture.
    press(kAiButtonBrake);
    release(kAiButtonAccel);
    brakeTime = 0;
    lastSpeed = speed;
  } else if (speed > lastSpeed) {
    lastSpeed = speed;
    brakeTime += frames;
  }
  if ((buttonFlags & kAiButtonSlide) == 0) slideSpeed = 0;

  if ((buttonFlags & kAiButtonBrake) == 0 && speed > 0) {
    press(kAiButtonAccel);
    // The throttle byte saturates: a wanted speed above 255 is full throttle, not its low 8 bits.
    analogControl[PARM_ACCEL] = static_cast<uint8_t>(std::min<int32_t>(speed, 255));
  }
}
