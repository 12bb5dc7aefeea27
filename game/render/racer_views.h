// The views of one racer: the bike (CPhysicsDebugView, bike_view.h), the
// rider (CRiderView, rider_view.h) and the shadow (CShadowMotionView,
// shadow_view.h), as the race builds them for each racer.
#pragma once

#include "game/render/bike_view.h"
#include "game/render/rider_view.h"
#include "game/render/shadow_view.h"
