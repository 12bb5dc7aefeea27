/*
 * Sets up 2D and 3D views, switches the engine between them and builds the matrices that take
 * model coordinates to GS screen coordinates. A create function stores the rectangle, aspect and
 * projection offset in the caller's view; activating a different view passes them on to the engine
 * state, the scissors of both GS contexts and the drawing offset, then raises
 * ovEngineViewBuildFlag. The matrices wait for ovEngineBuildView, which works once for each
 * raising of that flag. Clears use a packet that is filled beforehand, hangs off the view and is
 * queued by address.
 */
#include "engine/frame/view.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "platform/gs/registers.h"
#include "platform/kernel/bus.h"

_ov_view* ovDisplayActiveView = nullptr;
uint32_t ovEngineViewBuildFlag = 0;
const ov_texture_handle* ovDisplayActiveTexture = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.0174533f;

void setRows(_matrix4* m, float a0, float a1, float a2, float a3, float b0, float b1, float b2, float b3, float c0,
             float c1, float c2, float c3, float d0, float d1, float d2, float d3) {
  const float v[16] = {a0, a1, a2, a3, b0, b1, b2, b3, c0, c1, c2, c3, d0, d1, d2, d3};
  std::memcpy(m->M, v, sizeof v);
}

// Aspect, viewport and offsets shared by both kinds of view.
void fillCommon(_ov_view* view, uint16_t originX, uint16_t originY, uint16_t width, uint16_t height, uint16_t flags) {
  // The display size is read at creation and its effect stored, so a view made before a change of
  // resolution keeps the old aspect and offsets.
  const uint32_t dw = ovDisplayGetXRes(), dh = ovDisplayGetYRes();
  if (flags & kOvViewAspect) {
    view->ovViewAspectRatioX = static_cast<float>(width) / static_cast<float>(dw);
    view->ovViewAspectRatioY = static_cast<float>(height) / static_cast<float>(dh);
  } else {
    view->ovViewAspectRatioX = 1.0f;
    view->ovViewAspectRatioY = 0.9f;
  }
  view->originX = originX;
  view->originY = originY;
  view->viewPortWidth = width;
  view->viewPortHeight = height;
  view->ovViewPlaneDist = 512.0f;
  // GS primitive space has the screen centre at 2048. On a display 640 pixels wide centreX is 2048
  // - 320 = 1728, so a centred view with origin 0 and width 640 gets offsetX 0 + 320 + 1728 =
  // 2048.
  const int centreX = 2048 - static_cast<int>(dw / 2), centreY = 2048 - static_cast<int>(dh / 2);
  if (flags & kOvViewCentre) {
    view->offsetX = static_cast<float>(originX + width / 2 + centreX);
    view->offsetY = static_cast<float>(originY + height / 2 + centreY);
  } else {
    view->offsetX = static_cast<float>(originX + centreX);
    view->offsetY = static_cast<float>(originY + centreY);
  }
}

}  // namespace

void ovDisplayCreateView3D(_ov_view* view, uint16_t originX, uint16_t originY, uint16_t width, uint16_t height,
                           uint16_t flags, float nearPlane, float farPlane) {
  if (view == nullptr) return;
  fillCommon(view, originX, originY, width, height, flags);
  view->nearPlane = nearPlane;
  view->farPlane = farPlane;
  view->sytemFlags = static_cast<uint16_t>(flags | 0x8004);
  view->zplane2d = 0.0f;
}

void ovDisplayCreateView2D(_ov_view* view, uint16_t originX, uint16_t originY, uint16_t width, uint16_t height,
                           uint16_t flags, float z) {
  if (view == nullptr) return;
  fillCommon(view, originX, originY, width, height, flags);
  view->sytemFlags = static_cast<uint16_t>(flags | 0xC);
  ovConvertZviewport2D(view, z);
}

void ovDisplaySetCameraPositionOrientation(_ov_view* view, const float position[3], const float rotationDegrees[3]) {
  if (view == nullptr) return;
  view->cameraPosition = {position[0], position[1], position[2], 1.0f};
  view->cameraOrientation = {rotationDegrees[0], rotationDegrees[1], rotationDegrees[2], 1.0f};
  // Starting from identity keeps repeated calls from accumulating: the translation goes on first,
  // then the turns about Z, Y and X. The build flag is not raised, so the engine matrices keep the
  // old camera until something raises it.
  M4_Identity(&view->cameraMatrix);
  const _vector3d p = {position[0], position[1], position[2]};
  M4_TranslateBy(&view->cameraMatrix, &p);
  M4_RotateZOn(&view->cameraMatrix, rotationDegrees[2] * kDegreesToRadians);
  M4_RotateYOn(&view->cameraMatrix, rotationDegrees[1] * kDegreesToRadians);
  M4_RotateXOn(&view->cameraMatrix, rotationDegrees[0] * kDegreesToRadians);
}

void ovDisplaySetCameraMatrix(_ov_view* view, const _matrix4* m) {
  if (view != nullptr && m != nullptr) M4_Copy(&view->cameraMatrix, m);
}

void ovDisplayActivateView(_ov_view* view) {
  if (view == nullptr) {
    x_printf("ovDisplayActivateView: no view given\n");
    return;
  }
  ovEngineReSetLocalToWorld();
  // Activating the current view again only copies the default draw environments. Its clear is not
  // queued a second time and zbump is not reset, so later 2D primitives carry on from the depth
  // reached.
  if (view == ovDisplayActiveView) {
    ovCopyDefaultDrawEnv1();
    ovCopyDefaultDrawEnv2();
  } else {
    ovDisplayActiveView = view;
    ovEngineSetAspectXY(view->ovViewAspectRatioX, view->ovViewAspectRatioY);
    ovEngineSetScreenOffsetXY(view->offsetX, view->offsetY);
    if (view->sytemFlags & kOvViewClear) ovDisplayClearViewPort(view);
    if (view->sytemFlags & kOvView2D) view->zbump = view->zplane2d;
    const uint32_t x0 = view->originX, y0 = view->originY;
    // Scissor edges are inclusive: origin 0 and width 640 give 0 to 639. A size of 0 would put the
    // last pixel before the first, so width and height must be at least 1.
    const uint32_t x1 = x0 + view->viewPortWidth - 1, y1 = y0 + view->viewPortHeight - 1;
    ovRenderSetScissor(x0, y0, x1, y1);
    ovSetDefaultScissorEnv1(x0, y0, x1, y1);
    ovSetDefaultScissorEnv2(x0, y0, x1, y1);
    ovSetRenderXYOffsetEnv(2048 - ovDisplayGetXRes() / 2, 2048 - ovDisplayGetYRes() / 2);
  }
  ovEngineSetViewBuildFlag();
}

void ovDisplaySetActiveView(_ov_view* view) { ovDisplayActiveView = view; }
_ov_view* ovDisplayGetActiveView() { return ovDisplayActiveView; }

void ovEngineSetViewBuildFlag() {
  ovEngineViewBuildFlag = 1;
  ovPrimSetProjectionReady();
}

void ovEngineBuildView(_ov_view* view) {
  if (view == nullptr || !ovEngineViewBuildFlag) return;
  ovEngineViewBuildFlag = 0;
  ovPrimSetProjectionReady();
  if (view->sytemFlags & kOvView3D) {
    // The planes go into the engine state first because ovEngineBuildViewMatricesf takes them from
    // there. The camera comes last because it is multiplied into the finished perspective and clip
    // matrices.
    ovEngineSetNearPlane(view->nearPlane);
    ovEngineSetFarPlane(view->farPlane);
    ovEngineBuildViewMatricesf(view->ovViewPlaneDist);
    ovEngineConcatenateView(&view->cameraMatrix);
  } else {
    // A 2D view scales x and y by the aspect, then adds the offsets and zbump. Camera and
    // local-to-world take no part, and w stays 1.
    setRows(ovEngineLocalToScreen, ovEngineAspectRatioX, 0, 0, 0, 0, ovEngineAspectRatioY, 0, 0, 0, 0, 1, 0,
            ovEngineScreenOffsetX, ovEngineScreenOffsetY, view->zbump, 1);
    std::memset(ovEngineLocalToClip, 0, sizeof(_matrix4));
    std::memset(ovEngineClipToScreen, 0, sizeof(_matrix4));
  }
}

void ovEngineBuildViewMatricesf(float d) {
  const float n = ovEngineNearPlane, f = ovEngineFarPlane;
  const float zmin = ovEngineMinZ, zmax = ovEngineMaxZ;
  const float ax = ovEngineAspectRatioX, ay = ovEngineAspectRatioY;
  const float ox = ovEngineScreenOffsetX, oy = ovEngineScreenOffsetY;
  const float fx = ovEngineFrustumX, fy = ovEngineFrustumY;
  // (x, y, z, 1) -> (d x, d y, 1, z): the divide by w is the divide by depth.
  setRows(ovEngineTempMatrix, d, 0, 0, 0, 0, d, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0);
  // After the divide, depth is a / z + b. With n = 1, f = 3, zmin = 0 and zmax = 100, a is 150 and
  // b is -50, so z = 1 gives 100 and z = 3 gives 0. The two planes must differ, or f - n is a zero
  // divisor.
  const float a = f * n * (zmax - zmin) / (f - n);
  const float b = (zmin * f - zmax * n) / (f - n);
  setRows(ovEngineTemp2Matrix, ax, 0, 0, 0, 0, ay, 0, 0, 0, 0, a, 0, ox, oy, b, 1);
  M4_Mult(ovEnginePerspective, ovEngineTemp2Matrix, ovEngineTempMatrix);  // Temp, then Temp2
  // Here w is again the view depth, and z / w runs from -1 at the near plane to 1 at the far one:
  // with n = 1 and f = 3 they give (2 - 3) / 1 and (6 - 3) / 3.
  setRows(ovEngineClip, d / fx, 0, 0, 0, 0, d / fy, 0, 0, 0, 0, (f + n) / (f - n), 1, 0, 0, -2.0f * f * n / (f - n), 0);
  // Expects clip coordinates after the divide: -1 becomes zmax and 1 becomes zmin. Multiplying by
  // fx and fy cancels the division in ovEngineClip, so the result agrees with ovEnginePerspective.
  setRows(ovEngineClipToScreen, fx * ax, 0, 0, 0, 0, fy * ay, 0, 0, 0, 0, (zmin - zmax) / 2.0f, 0, ox, oy,
          (zmin + zmax) / 2.0f, 1);
  std::memset(ovEngineLocalToClip, 0, sizeof(_matrix4));
}

void ovEngineConcatenateView(const _matrix4* camera) {
  M4_Copy(ovEngineCamera, camera);
  M4_Mult(ovEngineTempMatrix, camera, ovEngineLocalToWorld);  // local-to-world, then the camera
  M4_Mult(ovEngineLocalToScreen, ovEnginePerspective, ovEngineTempMatrix);
  M4_Mult(ovEngineLocalToClip, ovEngineClip, ovEngineTempMatrix);
}

_matrix4* ovEngineGetLocalToScreen() { return ovEngineLocalToScreen; }
_matrix4* ovEngineGetLocalToClip() { return ovEngineLocalToClip; }
_matrix4* ovEngineGetClipToScreen() { return ovEngineClipToScreen; }

void ovEngineSetLocalToWorld(const _matrix4* m) {
  M4_Copy(ovEngineLocalToWorld, m);
  M4_Copy(&defaultEngineView.ovViewLocalToWorld, m);
  ovEngineSetViewBuildFlag();  // the matrices built from it must follow
}

void ovEngineReSetLocalToWorld() { M4_Copy(ovEngineLocalToWorld, &defaultEngineView.ovViewLocalToWorld); }

void ovConvertZviewport2D(_ov_view* view, float z) {
  if (view == nullptr) return;
  if (z < 0.0f) z = 0.0f;
  if (z > 1.0f) z = 1.0f;
  // Depth is turned round, since larger is nearer: z = 0 gives 16777215 and z = 1 gives 0.
  view->zplane2d = view->zbump = 16777215.0f * (1.0f - z);
}

void ovChangeZviewport2D(_ov_view* view) {
  if (view != nullptr) view->zbump += 1.0f;
}

void ovDisplaySetActiveTexture(const ov_texture_handle* handle) {
  // A refused load gives null: the texture state stays as it was.
  if (handle == nullptr) return;
  ovDisplayActiveTexture = handle;
  ovRenderSetTexture(handle->texAdr, handle->bufWidth, handle->texType, handle->width2, handle->height2,
                     handle->palAdr);
}

void ovDisplayFillClearRegion(_ov_view* view, _ov_clear_region* region, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (view == nullptr || region == nullptr) return;
  std::memset(region, 0, sizeof *region);
  region->vifCode[3] = 0x50000009u;  // DIRECT: the GIF tag and its eight quadwords
  // NLOOP 1, EOP, PRE with PRIM = triangle strip, PACKED, NREG 8: A+D, A+D, RGBAQ, XYZ2 x4, A+D.
  const GsGifTag tag = gsGifTag(1, true, true, 4, 0, 8, 0xE55551EEull);
  region->gif[0] = tag.lo;
  region->gif[1] = tag.hi;
  const uint32_t x0 = view->originX, y0 = view->originY;
  const uint32_t x1 = x0 + view->viewPortWidth - 1, y1 = y0 + view->viewPortHeight - 1;
  region->scissor = (x0 & 0x7FF) | uint64_t{x1 & 0x7FF} << 16 | uint64_t{y0 & 0x7FF} << 32 | uint64_t{y1 & 0x7FF} << 48;
  region->scissorAddr = GS_SCISSOR_1;
  region->gsTest1 = 1u << 16 | 1u << 17;  // ZTE, always: the clear writes depth 0
  region->gsTestAdr1 = GS_TEST_1;
  region->clear = {r, g, b, a, {}};
  // Primitive coordinates: the window plus the drawing offset, in 12.4.
  const uint32_t left = 2048 - ovDisplayGetXRes() / 2 + x0, top = 2048 - ovDisplayGetYRes() / 2 + y0;
  const uint32_t right = left + view->viewPortWidth, bottom = top + view->viewPortHeight;
  // Strip order, top pair then bottom pair, makes the two triangles share a diagonal and cover the
  // rectangle. Right and bottom are one past the last pixel, unlike the scissor's edges.
  const uint32_t corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (int i = 0; i < 4; ++i) {
    region->clear.corner[i][0] = corners[i][0] * 16;
    region->clear.corner[i][1] = corners[i][1] * 16;
  }
  region->gsTest2 = 1u << 16 | 3u << 17;  // ZTE, greater: as the draw environments have it
  region->gsTestAdr2 = GS_TEST_1;
  // The packet holds the rectangle and resolution of this moment; after a change to either it has
  // to be filled again.
  view->clearRegion = region;
}

void ovDisplayClearViewPort(_ov_view* view) {
  _ov_clear_region* region = view != nullptr ? view->clearRegion : nullptr;
  if (region == nullptr) {
    x_printf("ovDisplayClearViewPort: the view has no clear packet; nothing queued\n");
    return;
  }
  if (!busReachable(region)) {
    x_printf("ovDisplayClearViewPort: the clear packet is outside the low address space; nothing queued\n");
    return;
  }
  // Ten quadwords follow the tag: VIF codes, GIF tag, scissor, test, colour, four corners and the
  // restoring test. The data address is therefore 16 bytes in, while the task gets the address of
  // the tag itself.
  region->tag = {10, 0, static_cast<uint8_t>(kDmaRefe | kDmaIrq), busAddr(region) + 16, {0, 0}};
  ovDmaAddDmaTask(busAddr(region), 1, 1);
}
