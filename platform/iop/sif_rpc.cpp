/*
 * Connects client records to handlers through a fixed server table, with each call running
 * synchronously on the caller's stack. Binding stores a pointer into the table, and calling checks
 * that entry again before using it, because iopDropServers() clears entries in place without
 * knowing which clients point at them.
 */
#include "platform/iop/sif_rpc.h"

#include "platform/iop/iop_log.h"

namespace {

constexpr int kMaxServers = 32;
// Entries are never moved or freed, so a client's pointer stays safe to test after a reboot.
sceSifServeData g_servers[kMaxServers];

sceSifServeData* findServer(uint32_t id) {
  for (auto& s : g_servers)
    if (s.active && s.command == id) return &s;
  return nullptr;
}

}  // namespace

bool iopRegisterServer(uint32_t id, IopRpcHandler handler, void* user) {
  if (handler == nullptr) return false;
  // Replacing reuses the same entry, so clients already bound to this id reach the new handler
  // without binding again.
  sceSifServeData* s = findServer(id);
  if (s == nullptr) {
    for (auto& free : g_servers) {
      if (!free.active) {
        s = &free;
        break;
      }
    }
  }
  if (s == nullptr) return false;
  *s = {id, handler, user, true};
  return true;
}

bool iopServerRegistered(uint32_t id) { return findServer(id) != nullptr; }

void iopDropServers() {
  for (auto& s : g_servers) s = {};
}

int sceSifBindRpc(sceSifClientData* client, uint32_t request, int /*mode*/) {
  if (client == nullptr) return -1;
  client->command = request;
  client->serve = findServer(request);
  iopLog("bind 0x%08X %d", request, client->serve ? 1 : 0);
  return 0;
}

int sceSifCallRpc(sceSifClientData* client, uint32_t function, int /*mode*/, void* send, int sendBytes, void* receive,
                  int receiveBytes, sceSifEndFunc end, void* endParam) {
  sceSifServeData* s = client ? client->serve : nullptr;
  // After a reboot the entry may be inactive or taken by a server with another id; either case
  // fails the call. If the same id was registered in the same entry again, the old binding works
  // again.
  if (s == nullptr || !s->active || s->command != client->command) {
    iopLog("call 0x%08X %u -1", client ? client->command : 0u, function);
    return -1;
  }
  // The handler finishes before its line is logged, so calls it makes itself appear earlier in the
  // log.
  s->handler(s->user, static_cast<int>(function), send, sendBytes, receive, receiveBytes);
  iopLog("call 0x%08X %u 0", client->command, function);
  if (end) end(endParam);
  return 0;
}
