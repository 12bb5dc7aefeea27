/*
 * Answers the multitap calls from two flags, one for each connector, that mtapAttach sets; the
 * three library calls also need the module loaded.
 */
#include "platform/pad/libmtap.h"

#include "platform/iop/iop_modules.h"
#include "platform/pad/pad_log.h"

namespace {
bool g_attached[2] = {false, false};

bool moduleReady() { return iopModuleLoaded("MTAPMAN.IRX"); }
}  // namespace

int sceMtapInit() {
  const int r = moduleReady() ? 1 : 0;
  padLog("mtap init %d", r);
  return r;
}

int sceMtapPortOpen(int port) {
  const int r = moduleReady() && port >= 0 && port < 4 ? 1 : 0;
  padLog("mtap portopen %d %d", port, r);
  return r;
}

int sceMtapGetConnection(int port) {
  // The low bit picks the connector: ports 1 and 3 give 1. The range test keeps port 4 from
  // answering for connector 0.
  const int r = moduleReady() && port >= 0 && port < 4 && g_attached[port & 1] ? 1 : 0;
  padLog("mtap getconnection %d %d", port, r);
  return r;
}

void mtapAttach(int connector, bool attached) {
  if (connector == 0 || connector == 1) g_attached[connector] = attached;
}

bool mtapAttached(int connector) { return (connector == 0 || connector == 1) && g_attached[connector]; }
