/*
 * Simulates module loading and restarts around one shared record, g_iop. Registration fills the
 * table with names and start functions; load() checks the path, the disc and the table, then
 * assigns an id and runs the start function. A reboot clears the ids but keeps the names and start
 * functions, so loading a module again runs its start function again, which can restore servers
 * dropped by the reboot.
 */
#include "platform/iop/iop_modules.h"

#include <cstring>

#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_log.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/sif_rpc.h"

namespace {

constexpr int kMaxModules = 32;
constexpr size_t kModuleNameBytes = 32;
constexpr char kHostPrefix[] = "cdrom0:";

struct Module {
  char name[kModuleNameBytes];
  IopModuleStart start;
  int id;  // -1 while not loaded
};

struct Processor {
  Module modules[kMaxModules] = {{"SIO2MAN.IRX", nullptr, -1}, {"MTAPMAN.IRX", nullptr, -1},
                                 {"PADMAN.IRX", nullptr, -1},  {"MCMAN.IRX", nullptr, -1},
                                 {"MCSERV.IRX", nullptr, -1},  {"LIBSD.IRX", nullptr, -1},
                                 {"SDRDRV.IRX", nullptr, -1},  {"VDRN_AMM.IRX", nullptr, -1}};
  int moduleCount = 8;
  int nextId = 1;
  char rebootPath[256] = "";
  int rebootNotDone = 0;
  int syncNotDone = 0;
};

Processor g_iop;

// The length is passed in because a name cut from a disc path may be followed by ";1" instead of a
// null. Comparing lengths first stops "PAD" from matching "PADMAN.IRX".
Module* findModule(const char* name, size_t length) {
  for (int i = 0; i < g_iop.moduleCount; ++i) {
    Module& m = g_iop.modules[i];
    if (std::strlen(m.name) == length && std::strncmp(m.name, name, length) == 0) return &m;
  }
  return nullptr;
}

Module* findModule(const char* name) { return findModule(name, std::strlen(name)); }

// The file's own name within a disc path: after the last '\', without a trailing ";1".
void ownName(const char* path, const char** name, size_t* length) {
  const char* slash = std::strrchr(path, '\\');
  *name = slash ? slash + 1 : path;
  size_t n = std::strlen(*name);
  // For example, "\DRV\PADMAN.IRX;1" yields a pointer to "PADMAN.IRX;1" with length 10. The path
  // itself is not changed.
  if (n >= 2 && (*name)[n - 2] == ';' && (*name)[n - 1] == '1') n -= 2;
  *length = n;
}

int load(const char* path) {
  if (path == nullptr || std::strncmp(path, kHostPrefix, sizeof kHostPrefix - 1) != 0) return -1;
  const char* discPath = path + sizeof kHostPrefix - 1;
  if (!cdvdFindFile(discPath, nullptr)) return -1;
  const char* name;
  size_t length;
  ownName(discPath, &name, &length);
  Module* m = findModule(name, length);
  if (m == nullptr) return -1;
  if (m->id >= 0) return m->id;
  // The id is set before the start function runs, so a load of the same module from inside it
  // returns this id instead of starting it again.
  m->id = g_iop.nextId++;
  if (m->start) m->start();
  return m->id;
}

}  // namespace

bool iopRegisterModule(const char* name, IopModuleStart start) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) >= kModuleNameBytes) return false;
  Module* m = findModule(name);
  if (m == nullptr) {
    if (g_iop.moduleCount == kMaxModules) return false;
    m = &g_iop.modules[g_iop.moduleCount++];
    std::strcpy(m->name, name);
    m->id = -1;
  }
  // Setting the function on a module that is already loaded does not run it; it takes effect at
  // the first load after a reboot.
  m->start = start;
  return true;
}

bool iopModuleRegistered(const char* name) { return name != nullptr && findModule(name) != nullptr; }

bool iopModuleLoaded(const char* name) {
  const Module* m = name ? findModule(name) : nullptr;
  return m != nullptr && m->id >= 0;
}

int sceSifLoadModule(const char* path, int /*argLength*/, const char* /*args*/) {
  const int id = load(path);
  iopLog("load %s %d", path ? path : "(null)", id);
  return id;
}

int sceSifRebootIop(const char* path) {
  // An injected refusal uses up one count and returns before any state changes: after
  // iopInjectRebootNotDone(2), two calls answer 0 and the third restarts.
  if (g_iop.rebootNotDone > 0) {
    --g_iop.rebootNotDone;
    iopLog("reboot %s 0", path ? path : "(null)");
    return 0;
  }
  iopLog("reboot %s 1", path ? path : "(null)");
  std::strncpy(g_iop.rebootPath, path ? path : "", sizeof g_iop.rebootPath - 1);
  // strncpy() adds no terminator when it fills the space, so paths longer than 255 characters are
  // cut and ended here.
  g_iop.rebootPath[sizeof g_iop.rebootPath - 1] = '\0';
  for (int i = 0; i < g_iop.moduleCount; ++i) g_iop.modules[i].id = -1;
  g_iop.nextId = 1;
  iopDropServers();
  iopMemoryReset();
  return 1;
}

int sceSifSyncIop() {
  if (g_iop.syncNotDone > 0) {
    --g_iop.syncNotDone;
    iopLog("sync 0");
    return 0;
  }
  iopLog("sync 1");
  return 1;
}

void sceSifInitRpc(int /*mode*/) { iopLog("initrpc"); }

const char* iopRebootPath() { return g_iop.rebootPath; }

void iopInjectRebootNotDone(int k) { g_iop.rebootNotDone = k > 0 ? k : 0; }
void iopInjectSyncNotDone(int k) { g_iop.syncNotDone = k > 0 ? k : 0; }
