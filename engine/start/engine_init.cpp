/*
 * Runs the whole start-up as one fixed sequence: no step's result is looked at and 1 is returned
 * whatever happens. State left by an earlier run is dealt with first, then tables and hardware,
 * then the default view and matrices, and last the users of those, such as the debug font and the
 * program registrations. The only memory between calls is g_initialised, which decides whether
 * there are old tables to release.
 */
#include "engine/start/engine_init.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/files/boot.h"
#include "engine/frame/display_env.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/frame.h"
#include "engine/frame/microcode.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/geometry/view_matrices.h"
#include "engine/input/control.h"
#include "engine/text/debug_font.h"
#include "platform/vu/geo_programs.h"
#include "platform/vu/terrain_programs.h"

namespace {
// Whether a start-up has run whose tables a new one must release first.
bool g_initialised = false;
}  // namespace

int ovEngineInit(int, char**) {
  x_BuildHostPrefix();
  x_Init();
  // The flag is tested before it is set, so the first call skips the release: nothing has been
  // allocated yet.
  if (g_initialised) ovEngineReleaseDynamicVariables();
  g_initialised = true;
  ovEngineFrame = 0;
  // A new start knows no view of the last one's: its callers' views may be gone.
  ovDisplayActiveView = nullptr;
  ovEngineResetTableReports();  // frame numbers start again: so do the once-a-frame lines
  ovDrawEnvResetReports();
  ovEngineAllocateDynamicVariables();
  ovEngineHardwareAllocateMatrices();
  ovDmaHardwareInit();
  ovDisplayHardwareInit();
  ovTextureInitTextureManager();
  ovDisplaySetMode(0);
  ovEngineResetMicroCode();
  ovEngineHardwareSetDefaultMicroCode();
  // The defaults are filled first because the working arrays are byte copies of them: four scales
  // of 1.0 and overwrite values of 128.0.
  for (int i = 0; i < 3; ++i) ovDefaultGeoRGBAScale[i] = 1.0f;
  ovDefaultGeoRGBAScale[3] = 1.0f;
  for (float& c : ovDefaultGeoRGBAOverWrite) c = 128.0f;
  std::memcpy(ovEngineGeoRGBAScale, ovDefaultGeoRGBAScale, sizeof ovEngineGeoRGBAScale);
  std::memcpy(ovEngineGeoRGBAOverWrite, ovDefaultGeoRGBAOverWrite, sizeof ovEngineGeoRGBAOverWrite);
  ovEngineDisableDebugTimings();
  ovTextureInitTextureManager();
  ovDisplayInit(640, 448);
  ovEngineHardwareWaitOdd();
  ovDisplaySetEngine2DZPlane(16777215.0f);
  ovEngineSetNearPlane(1.0f);
  ovEngineSetFarPlane(65536.0f);
  ovEngineSetScreenOffsetXY(2048.0f, 2048.0f);
  ovEngineSetFrustumXY(2047.0f, 2047.0f);
  ovEngineSetMinMaxZ(1.0f, 16777215.0f);
  ovEngineSetAspectXY(1.0f, 0.9f);
  // The view takes its size from the display's resolution, so it is created only after
  // ovDisplayInit has been given 640 by 448.
  ovDisplayCreateView3D(&defaultEngineView, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                        static_cast<uint16_t>(ovDisplayGetYRes()), 1, 1.0f, 65535.0f);
  ovDisplaySetCameraPositionOrientation(&defaultEngineView, defaultEngineCameraPos, defaultEngineCameraRot);
  // Has to become the identity before the two copies below, which take their value from it.
  M4_Identity(&ovEngineDefaultLocalToWorld);
  M4_Copy(ovEngineLocalToWorld, &ovEngineDefaultLocalToWorld);
  M4_Copy(&defaultEngineView.ovViewLocalToWorld, &ovEngineDefaultLocalToWorld);
  ovEngineHardwareInit();
  ovRenderContextInit();
  ovDisplaySetActiveView(nullptr);
  ovDisplayActivateView(&defaultEngineView);
  // A missing font does not stop the start-up; on-screen printing then draws nothing.
  x_DebugFontInit();
  for (int i = 0; i < kOvEngineBoneCount; ++i) M4_Identity(&ovEngineBoneArray[i]);
  ovPrimInitSystem();
  geoRegisterPrograms();
  terrainRegisterPrograms();
  ovRenderEnvironmentInit();
  ovControlInit();
  return 1;
}
