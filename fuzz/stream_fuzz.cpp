// Sound streams (".STM"): the stream player (server 2 of the audio-memory
// module) is handed a playlist of the input and a good stream; it checks the
// input's header and plays it, or says why not and moves to the next entry.
// A few blocks are mixed either way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/sif_rpc.h"
#include "platform/kernel/bus.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/amm_stream.h"

namespace {

sceSifClientData g_client{};
uint32_t g_table = 0;
_astmPlaylist g_info{};  // the player writes here: a console address

void call(int function, void* data, int bytes) {
  sceSifCallRpc(&g_client, static_cast<uint32_t>(function), 0, data, bytes, nullptr, 0, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startSound();
  // The good stream: a tenth of a second of silence.
  std::vector<uint8_t> good(2048 + 2 * 2 * 2205, 0);
  const uint8_t head[20] = {'S', 'T', 'M', '1', 2, 0, 16, 0, 0x22, 0x56, 0, 0, 0x9D, 0x08, 0, 0, 0, 8, 0, 0};
  for (size_t i = 0; i < sizeof head; ++i) good[i] = head[i];
  fuzz::putOnDisc("AUDIO/GOOD.STM", good.data(), good.size());
  sceSifBindRpc(&g_client, kAstmServerId, 0);
  if (g_client.serve == nullptr) fuzz::fail("the stream player does not answer");
  g_table = sceSifAllocIopHeap(2 * 64);
  char names[2][64] = {"cdrom0:\\AUDIO\\FUZZ.STM", "cdrom0:\\AUDIO\\GOOD.STM"};
  if (!iopMemoryWrite(g_table, names, sizeof names)) fuzz::fail("the playlist cannot be written");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::putOnDisc("AUDIO/FUZZ.STM", data, size);
  fuzz::HeapCheck check("stream");
  astmReset();
  astmClearLog();
  astmKeepLog(true);
  _astmPlaylist list{2, g_table, 0, busAddr(&g_info)};
  call(kAstmPlaylist, &list, sizeof list);
  _astmVolumeRequest v{1.0f, 0.8f, {0, 0}};
  call(kAstmVolume, &v, sizeof v);
  std::vector<int16_t> mix(2 * 800, 0);
  for (int k = 0; k < 3; ++k) astmMixInto(mix.data(), 800);
  const AstmState s = astmState();
  if (!s.playing) fuzz::fail("neither stream plays");
  if (s.maxAhead > kAstmRingBytes) fuzz::fail("the player read past its ring");
  return 0;
}
