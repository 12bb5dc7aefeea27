// The multitap library: four-way adapters on the two controller ports.
//
// No multitap is attached unless a test attaches one (mtapAttach). Ports 0
// and 1 are the pad side of the two connectors, ports 2 and 3 the
// memory-card side of the same two: sceMtapGetConnection(2) answers for the
// adapter on connector 0, (3) for connector 1. Every call fails (returns 0)
// until "MTAPMAN.IRX" is loaded on the I/O processor. One thread only.
#pragma once

// 1, or 0 before the module is loaded.
int sceMtapInit();
// 1 for ports 0-3, else 0 (and 0 before the module is loaded).
int sceMtapPortOpen(int port);
// 1 when an adapter sits on the connector of `port` (0-3), else 0.
int sceMtapGetConnection(int port);

// --- platform side and test hooks ---

// Attaches (or takes away) the adapter on connector 0 or 1.
void mtapAttach(int connector, bool attached);
// Whether an adapter sits on connector 0 or 1, whatever the module state.
bool mtapAttached(int connector);
