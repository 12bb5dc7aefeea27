/*
 * Follows a mode word from the choice of a vector unit program to the program's arrival in VU1.
 * Selection is tried first as a plain lookup, then the tasks in ovDmaBuild show whether an upload
 * was queued and from which address, and the last test reads the program back from the unit. A
 * queued upload runs at the next ovEngineBeginFrame, so that test has to open and close its frames
 * in order.
 */
#include "engine/frame/microcode.h"

#include "engine/frame/dma_queue.h"
#include "engine_fixture.h"
#include "platform/kernel/bus.h"
#include "platform/vu/vu.h"

namespace {

using MicrocodeTest = EngineTest;

struct SelectionCase {
  uint32_t mode;
  uint32_t allow;
  const _ov_vu_program* program;
};

TEST(MicrocodeSelection, FirstMatchingRowWins) {
  // Combined bits show which one takes precedence: 0x800 with 0x80000 gives vuPreLit16 at allow 0,
  // but adding 0x8000 gives vu1VertexCacheInst.
  const SelectionCase rows[] = {
      {0x8000 | 0x800 | 0x80000, 0, &vu1VertexCacheInst},
      {0x8000 | 0x800 | 0x20000, 1, &vu1VertexCacheMicroCode},  // vertex cache ignores the cull bits
      {0x8000 | 0x40000, 1, &vertexCacheLit16},
      {0x10000 | 0x800 | 0x80000, 1, &primitiveMicroCode},
      {0x800 | 0x20000 | 0x40000, 1, &vuPreLitSCull16},
      {0x800 | 0x40000, 1, &vuPreLitTCull16},
      {0x800 | 0x80000, 1, &vuPreLitTClip16},
      {0x800 | 0x800000 | 0x400000, 0, &vuRGBAOverWrite16ObjectCull},
      {0x800 | 0x400000, 0, &vuRGBAScale16ObjectCull},
      {0x800 | 0x80000, 0, &vuPreLit16},
      {0x1000 | 0x80000, 1, &vuPreLitTClip32},
      {0x1000 | 0x80000, 0, &vu1TransNoLightNoClipNoCull},
      {0x2000 | 0x40000, 0, &vuLitTCull16},
      {0x2000, 0, &vuLit16},
      {0x4000, 0, &vu1TransLightNoClipNoCull32},
      {0x20000, 0, &vuIPreLitTCull16},
      {0x40000, 0, &vuIPreLit16},
      {0x100000, 1, nullptr},
  };
  for (const SelectionCase& r : rows) {
    EXPECT_EQ(ovEngineSelectMicroCode(r.mode, r.allow), r.program) << std::hex << r.mode << " allow " << r.allow;
  }
}

TEST(MicrocodeSelection, PacketsCarryTheirProgramAndDoubleBuffer) {
  EXPECT_EQ(ovVuProgramId(&vuPreLit16), uint32_t{kVuPreLit16});
  EXPECT_EQ(vuPreLit16.words[0], 0x70000002u) << "END tag of two quadwords";
  // The VIF alternates between BASE and BASE + OFFSET, so this program's buffers start at
  // quadwords 64 and 544, and those of primitiveMicroCode at 16 and 512.
  EXPECT_EQ(vuPreLit16.words[4], 0x03000040u) << "BASE 64";
  EXPECT_EQ(vuPreLit16.words[5], 0x020001E0u) << "OFFSET 480";
  EXPECT_EQ(primitiveMicroCode.words[4], 0x03000010u) << "BASE 16";
  EXPECT_EQ(primitiveMicroCode.words[5], 0x020001F0u) << "OFFSET 496";
  EXPECT_EQ(ovVuProgramId(&vu1TerrainStitchingMultiTexture), uint32_t{kVuTerrainStitchingMultiTexture});
  EXPECT_EQ(ovVuProgramId(&vu0deform16), uint32_t{kVu0Deform16});
}

TEST_F(MicrocodeTest, SameWordUploadsOnceUnlessResetBetween) {
  frame();
  ovEngineBeginFrame();
  ovEngineSetMicroCode(0x2000, 0);
  ovEngineSetMicroCode(0x2000, 0);
  EXPECT_EQ(ovDmaBuild->numTasks, 1);
  ovEngineResetMicroCode();
  ovEngineSetMicroCode(0x2000, 0);
  EXPECT_EQ(ovDmaBuild->numTasks, 2);
  EXPECT_EQ(ovDmaBuild->dma[1].dmaAdr, busAddr(&vuLit16));
  // Word 0 differs from the current 0x2000, so it is recorded as current although no program
  // matches and nothing is queued.
  ovEngineSetMicroCode(0, 0);
  EXPECT_EQ(ovDmaBuild->numTasks, 2) << "no program for word 0";
  EXPECT_EQ(ovEngineMicroCode, 0u);
  ovEngineHardwareSetMicroCode(0, 0);
  EXPECT_EQ(ovDmaBuild->numTasks, 2);
  ovEngineEndFrame();
}

TEST_F(MicrocodeTest, DisplayModeJoinsOnlyWhenKept) {
  ovDisplaySetMode(0x80000);
  ovEngineResetMicroCode();
  ovEngineSetMicroCode(0x800, 0);
  EXPECT_EQ(ovDmaBuild->dma[ovDmaBuild->numTasks - 1].dmaAdr, busAddr(&vuPreLit16));
  // With 1 the display mode is merged in: 0x800 | 0x80000 selects the clipping program, as in the
  // table above.
  ovEngineSetMicroCode(0x800, 1);
  EXPECT_EQ(ovDmaBuild->dma[ovDmaBuild->numTasks - 1].dmaAdr, busAddr(&vuPreLitTClip16));
  ovEngineSetPrimitiveMicroCode();
  EXPECT_EQ(ovDmaBuild->dma[ovDmaBuild->numTasks - 1].dmaAdr, busAddr(&primitiveMicroCode));
  EXPECT_EQ(ovEngineMicroCode, 0x10000u);
  ovDisplaySetMode(0);
}

TEST_F(MicrocodeTest, UploadReachesVu1AtTheNextBegin) {
  // Clears the program at address 0, so the identifier found after the begin must come from the
  // queued upload.
  vuLoadProgram(1, 0, 0);
  EXPECT_EQ(vuProgramAt(1, 0), 0u);
  ovEngineBeginFrame();  // runs the start-up's queue: the vuPreLit16 upload
  EXPECT_EQ(vuProgramAt(1, 0), uint32_t{kVuPreLit16});
  ovEngineSetPrimitiveMicroCode();
  ovEngineEndFrame();
  EXPECT_EQ(vuProgramAt(1, 0), uint32_t{kVuPreLit16});
  ovEngineBeginFrame();
  EXPECT_EQ(vuProgramAt(1, 0), uint32_t{kVuPrimitiveMicroCode});
  ovEngineEndFrame();
}

}  // namespace
