// Card folders: the input as a card's ".card" file, opened by cardOpenFolder
// as the program opens its card folder; an accepted card is measured.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/mc/card_folder.h"

namespace {
std::string g_card;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  g_card = fuzz::discFolder() + "/card";
  std::filesystem::create_directories(g_card + "/BASLUS66666-trlb2001");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_card + "/.card", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fuzz::HeapCheck check("card folder");
  CardMeta meta;
  HostString error;
  if (!cardOpenFolder(g_card.c_str(), &meta, &error)) {
    if (error.empty()) fuzz::fail("a refused card has no message");
    return 0;
  }
  if (meta.capacityBlocks < 0) fuzz::fail("an accepted card has a negative capacity");
  cardUsedBlocks(HostString(g_card.c_str()));
  return 0;
}
