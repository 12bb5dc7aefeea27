// The other half of the listed circle.
#pragma once
#include "engine/sound/voice.h"
