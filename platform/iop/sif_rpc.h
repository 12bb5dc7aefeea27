// Remote procedure calls from the main processor to servers on the I/O processor.
//
// A module's start function registers its servers by id (iopRegisterServer)
// with a C++ handler. The main processor binds a client record to an id
// (sceSifBindRpc: the record's `serve` is set when a server with that id is
// registered, else left null, and the caller retries) and calls it
// (sceSifCallRpc: the handler runs at once with the function number and the
// send and receive buffers; an unbound or stale client gets a negative
// result). A reboot drops every server; clients bound before it then fail
// their calls until they bind again. Addresses of main memory that a request
// carries inside its records are busAddr values. One thread only.
#pragma once

#include <cstdint>

// Handles one call: `function` is the caller's function number; `send` holds
// sendBytes of request, `receive` takes up to receiveBytes of reply (either may be null).
using IopRpcHandler = void (*)(void* user, int function, const void* send, int sendBytes, void* receive,
                               int receiveBytes);

// A registered server; clients point at it while bound.
struct sceSifServeData {
  uint32_t command;
  IopRpcHandler handler;
  void* user;
  bool active;
};

// The main processor's handle on a server.
struct sceSifClientData {
  uint32_t command;        // the id bound to
  sceSifServeData* serve;  // null until bound
};

using sceSifEndFunc = void (*)(void* param);

// Registers (or replaces) the server for `id`; false when the table (32 servers) is full
// or the handler is null.
bool iopRegisterServer(uint32_t id, IopRpcHandler handler, void* user);
bool iopServerRegistered(uint32_t id);
// Drops every server (the processor restarts).
void iopDropServers();

// 0; client->serve is the server for `request`, or null when none is registered.
int sceSifBindRpc(sceSifClientData* client, uint32_t request, int mode);
// Runs the bound server's handler, then `end`(endParam) when given; 0, or -1 when the
// client is not bound to a live server.
int sceSifCallRpc(sceSifClientData* client, uint32_t function, int mode, void* send, int sendBytes, void* receive,
                  int receiveBytes, sceSifEndFunc end, void* endParam);
