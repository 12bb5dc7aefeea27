// "VDRN_AMM.IRX", the maker's audio-memory module on the I/O processor.
//
// ammRegisterModule installs its start function in the module registry
// (call it before the boot, beside sdrRegisterModule); loading the module
// then starts the transfer server (amm_transfer.h, server 1) and the stream
// player (amm_stream.h, server 2).
#pragma once

constexpr const char kAmmModuleName[] = "VDRN_AMM.IRX";

void ammRegisterModule();
