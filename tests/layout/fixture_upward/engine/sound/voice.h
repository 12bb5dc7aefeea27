// A circle the allow-list names: allowed.
#pragma once
#include "engine/sound/sample.h"
