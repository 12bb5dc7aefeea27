/*
 * Registers a start function that brings up the transfer server first and then the stream server.
 */
#include "platform/spu/amm_module.h"

#include "platform/iop/iop_modules.h"
#include "platform/spu/amm_stream.h"
#include "platform/spu/amm_transfer.h"

namespace {
void startAmm() {
  ammTransferStartServer();
  astmStartServer();
}
}  // namespace

void ammRegisterModule() { iopRegisterModule(kAmmModuleName, startAmm); }
