// What every fuzz target shares: the engine started once for the process, a
// temporary folder mounted as the disc for readers that take a file name,
// exact-size copies of the input, and the engine-heap leak check.
//
// LeakSanitizer cannot see engine-heap blocks (the heap is one mapping), so
// each input runs inside a HeapCheck: when it ends, the heap's used-block
// count must be back where it was, or the target stops with a report (and
// libFuzzer keeps the input as a crash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// x_Init and ovEngineInit, console lines dropped (QM_FUZZ_PRINT=1 in the
// environment shows them); the display's updates off (a frame draws, but a
// blank neither shows nor clears a picture) and the GS on the caller's thread
// alone. Safe to call more than once.
void startEngine();
// The sound processor and its modules on top of startEngine, as the program
// brings them up: LIBSD, SDRDRV and VDRN_AMM loaded, 120 samples, speakers 3.
void startSound();

// Writes `bytes` as the disc file `hostPath` ("COMMON/F.BIN") and mounts the disc afresh.
void putOnDisc(const std::string& hostPath, const uint8_t* data, size_t size);
// Adds a small text file to the disc without mounting it.
void addToDisc(const std::string& hostPath, const std::string& text);
// The disc's host folder.
const std::string& discFolder();

// A copy of the input in an engine-heap block of exactly its size (the heap
// poisons what lies past a request); at least one byte is asked for, so an
// empty input still has a block. Freed with x_free by the owner.
void* heapCopy(const uint8_t* data, size_t size);

// The engine heap's used-block count, checked against its value at construction.
class HeapCheck {
 public:
  explicit HeapCheck(const char* what);
  ~HeapCheck();
  HeapCheck(const HeapCheck&) = delete;
  HeapCheck& operator=(const HeapCheck&) = delete;

 private:
  const char* what_;
  int before_;
};

// Ends the frame begun with ovEngineBeginFrame and runs one more, empty, so
// that the DMA lists and uploads of the first (sent when the next frame
// begins) have read their data before the input's blocks are freed.
void endFrameAndFlush();

// Stops the target with `message` (libFuzzer records the input).
[[noreturn]] void fail(const char* message);

}  // namespace fuzz
