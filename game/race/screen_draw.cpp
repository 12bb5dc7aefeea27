/*
 * Loads pictures and fonts for the race screens from the common master file and draws them. A
 * failed load gives -1 or null, and the draw functions return early for an id with no texture or a
 * null font, so a screen can pass on what it got without checking. Images go through
 * drawScreenImage, which builds a quad, to drawScreenQuad, which binds the texture and draws.
 */
#include "game/race/screen_draw.h"

#include "engine/base/device_table.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/text/font.h"
#include "game/model/file_manager.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"

int32_t loadScreenTexture(void* commonMaster, unsigned sub, const char* owner) {
  // A null master file skips the file manager, leaving image null and length -1, so every kind of
  // failure ends in the one test below.
  CFileManager* files = commonMaster != nullptr ? CFileManager::getFileManager() : nullptr;
  void* image = files != nullptr ? files->loadSubFile(commonMaster, sub) : nullptr;
  const int32_t length = files != nullptr ? files->getSubFileLength(commonMaster, sub) : -1;
  if (image == nullptr || length <= 0) {
    if (owner != nullptr) x_printf("%s: no image in sub-file %u of the common master file; it is not drawn\n", owner, sub);
    return -1;
  }
  return CResourceStorage<CTexture>::instance.add(new CTexture(static_cast<_FS_BITMAP*>(image), length));
}

_font* loadScreenFont(void* commonMaster, unsigned sub, const char* name, const char* owner) {
  CFileManager* files = commonMaster != nullptr ? CFileManager::getFileManager() : nullptr;
  void* image = files != nullptr ? files->loadSubFile(commonMaster, sub) : nullptr;
  _font* font = image != nullptr ? ovFontCreateFromPointer(name, image, 0, 0) : nullptr;
  if (font == nullptr) {
    if (owner != nullptr)
      x_printf("%s: no font %s in sub-file %u of the common master file; its texts are not drawn\n", owner, name, sub);
    return nullptr;
  }
  ovFontSetSpacing(font, 0);
  return font;
}

const ov_texture_handle* drawScreenQuad(int32_t textureId, const _ov_quad& quad) {
  CTexture* texture = CResourceStorage<CTexture>::instance.get(textureId);
  if (texture == nullptr) return nullptr;
  // Nothing is activated or enabled until the handle is known to exist, so a failed load leaves
  // the render state as it was.
  const ov_texture_handle* handle = ovTextureLoadTextureMem(&texture->fsBitmap);
  if (handle == nullptr) return nullptr;
  ovDisplaySetActiveTexture(handle);
  // Not turned off again here; later drawing must set the state it needs.
  ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);
  ovPrimDrawQuad(&quad);
  return handle;
}

const ov_texture_handle* drawScreenImage(int32_t textureId, float x0, float y0, float x1, float y1, ScreenColour colour,
                                         float z) {
  if (CResourceStorage<CTexture>::instance.get(textureId) == nullptr) return nullptr;
  // Corners run clockwise from (x0,y0) on the y-down screen: x -10..10 and y -5..5 give (-10,-5),
  // (10,-5), (10,5), (-10,5). The s and t arrays must keep this order.
  const float xs[4] = {x0, x1, x1, x0};
  const float ys[4] = {y0, y0, y1, y1};
  const float ss[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float ts[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  _ov_quad quad{};
  _ov_vertex* vertices[4] = {&quad.v1, &quad.v2, &quad.v3, &quad.v4};
  for (int i = 0; i < 4; ++i) {
    _ov_vertex& v = *vertices[i];
    v.x = xs[i];
    v.y = ys[i];
    v.z = z;
    v.w = 1.0f;
    v.s = ss[i];
    v.t = ts[i];
    v.q = 1.0f;
    v.r = colour.r;
    v.g = colour.g;
    v.b = colour.b;
    v.a = colour.a;
  }
  return drawScreenQuad(textureId, quad);
}

void printScreenText(_font* font, int32_t x, int32_t y, const char* text) {
  if (font == nullptr || text == nullptr) return;
  // Going through "%s" prints a text such as "50%d" unchanged.
  ovFontPrintfXY(font, x, y, "%s", text);
}
