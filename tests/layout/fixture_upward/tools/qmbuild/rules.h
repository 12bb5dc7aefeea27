// The other half of the unlisted circle.
#pragma once
#include "tools/qmbuild/plan.h"
