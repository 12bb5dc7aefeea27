// The disc's system folder: the I/O processor's reboot image and module files.
//
// The platform provides the modules themselves (platform/iop registry); the
// files only have to be on the disc, where the boot looks for them. Each holds
// one line naming what it stands for.
#pragma once

#include "tools/qmbuild/data_folder.h"

// Writes "SYSTEM\IOPRP22.IMG", the seven boot modules and "SYSTEM\VDRN_AMM.IRX".
bool writeSystemFiles(DataFolder& folder);
