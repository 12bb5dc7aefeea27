#include "platform/spu/amm_module.h"

#include "platform/iop/iop_modules.h"
#include "platform/spu/amm_transfer.h"

namespace {
void startAmm() { ammTransferStartServer(); }
}  // namespace

void ammRegisterModule() { iopRegisterModule(kAmmModuleName, startAmm); }
