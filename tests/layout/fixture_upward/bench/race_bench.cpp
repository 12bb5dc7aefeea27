// A benchmark that borrows a test's fixture: the check must refuse it.
#include "engine/base/heap.h"
#include "tests/disc_fixture.h"
