// Two tool files that include each other, a circle the allow-list does not
// name: the check must refuse it.
#pragma once
#include "tools/qmbuild/rules.h"
