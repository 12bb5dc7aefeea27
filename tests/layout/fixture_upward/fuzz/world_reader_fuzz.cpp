// A fuzz target that borrows a test's fixture: the check must refuse it.
#include "game/world/world_loader.h"
#include "tests/disc_fixture.h"
