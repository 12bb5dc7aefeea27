/*
 * Saves RGBA pictures through libpng's row writer and loads them through its simplified png_image
 * interface. Writing goes through an OutputFile, which is told whether all rows were encoded
 * before the result counts as written. Reading checks the picture's size between libpng's two read
 * steps, before a pixel reaches the caller's buffer.
 */
#include "platform/gs/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/host/output_file.h"

namespace {

// libpng reports errors by longjmp; nothing in here owns a C++ object, so the
// jump skips no destructor.
bool writeRows(std::FILE* file, const uint8_t* rgba, uint32_t width, uint32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error in any call below resumes here with a nonzero value; png and info are not
  // changed after this point, so both are still valid to destroy.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // the rows carry a fourth byte that is not written
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgba + static_cast<size_t>(y) * width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool gsWritePng(const char* path, const uint8_t* rgba, uint32_t width, uint32_t height) {
  if (path == nullptr || rgba == nullptr || width == 0 || height == 0) {
    gsReport("PNG not written: no file name, picture or size");
    return false;
  }
  // A failed write leaves whatever stood at the path as it was.
  OutputFile out;
  if (!out.open(path)) {
    gsReport("PNG \"%s\" cannot be written: %s", path, out.why());
    return false;
  }
  const bool rowsOk = writeRows(out.file(), rgba, width, height);
  if (!out.finish(rowsOk)) {
    gsReport("PNG \"%s\" could not be written: %s", path, out.why());
    return false;
  }
  return true;
}

bool gsReadPng(const char* path, uint8_t* rgba, uint32_t width, uint32_t height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (path == nullptr || rgba == nullptr || !png_image_begin_read_from_file(&image, path)) {
    gsReport("PNG \"%s\" cannot be read", path != nullptr ? path : "");
    return false;
  }
  // The caller's buffer is taken to hold width * height * 4 bytes, so another size must stop here,
  // before the decode fills it.
  if (image.width != width || image.height != height) {
    gsReport("PNG \"%s\" is %ux%u, not %ux%u", path, image.width, image.height, width, height);
    // Leaving between the two read steps needs this free; png_image_finish_read releases the image
    // itself, also when it fails.
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // Stride 0 means tightly packed rows, here width * 4 bytes each.
  if (!png_image_finish_read(&image, nullptr, rgba, 0, nullptr)) {
    gsReport("PNG \"%s\" is damaged: %s", path, image.message);
    return false;
  }
  return true;
}
