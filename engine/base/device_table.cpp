/*
 * Formats text into a static buffer and passes it, like the file requests, to whichever function
 * the device table holds at the time of the call. An empty slot is skipped: the text is still
 * formatted, an open gives null, and a read, write or tell gives 0. Loading a whole file needs two
 * parts of x_Init, the table to reach the file and the heap for its block.
 */
#include "engine/base/device_table.h"

#include <cstdio>

#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "engine/base/scalar_math.h"

namespace {

x_device_table g_table{};
char Buf[kPrintBufferBytes];
int StrLen = 0;
int Initialized = 0;

void consolePrint(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Formats into Buf without passing its end; StrLen is what was stored.
int formatIntoBuf(const char* format, va_list args) {
  const int n = std::vsnprintf(Buf, sizeof Buf, format, args);
  if (n < 0) {
    Buf[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length the whole text would have had, not what was stored: for 600
  // characters it gives 600, and this returns 511.
  return n < kPrintBufferBytes ? n : kPrintBufferBytes - 1;
}

}  // namespace

x_device_table* x_DeviceTable() { return &g_table; }
int x_LastStrLen() { return StrLen; }
const char* x_PrintBuffer() { return Buf; }

int x_vsprintf(char* buffer, const char* format, va_list args) { return std::vsprintf(buffer, format, args); }

int x_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  StrLen = formatIntoBuf(format, args);
  va_end(args);
  if (g_table.FnPrint) g_table.FnPrint(Buf);
  return StrLen;
}

int x_printfxy(int x, int y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StrLen = formatIntoBuf(format, args);
  va_end(args);
  if (g_table.FnPrintAt) g_table.FnPrintAt(Buf, x, y);
  return StrLen;
}

int x_sprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StrLen = x_vsprintf(buffer, format, args);
  va_end(args);
  return StrLen;
}

// StrLen keeps its earlier value here, though Buf is overwritten. With an item size of 1 the
// result counts characters written.
int x_fprintf(void* handle, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = formatIntoBuf(format, args);
  va_end(args);
  return x_fwrite(Buf, 1, n, handle);
}

char* fs(const char* format, ...) {
  va_list args;
  va_start(args, format);
  StrLen = formatIntoBuf(format, args);
  va_end(args);
  return Buf;
}

void* x_fopen(const char* name, const char* mode) { return g_table.FnOpen ? g_table.FnOpen(name, mode) : nullptr; }

void x_fclose(void* handle) {
  if (g_table.FnClose) g_table.FnClose(handle);
}

int x_fread(void* buffer, int size, int count, void* handle) {
  if (size == 0 || count == 0 || !g_table.FnRead) return 0;
  return g_table.FnRead(buffer, size, count, handle);
}

int x_fwrite(const void* buffer, int size, int count, void* handle) {
  if (size == 0 || count == 0 || !g_table.FnWrite) return 0;
  return g_table.FnWrite(buffer, size, count, handle);
}

int x_fseek(void* handle, int offset, int whence) {
  if (g_table.FnSeek) g_table.FnSeek(handle, offset, whence);
  return 0;
}

int x_ftell(void* handle) { return g_table.FnTell ? g_table.FnTell(handle) : 0; }

void* x_LoadFileLength(const char* name, int* length) {
  void* handle = x_fopen(name, "rb");
  if (handle == nullptr) return nullptr;
  // Whence 2 counts back from the end, so offset 0 lands on the end and the position there is the
  // size.
  x_fseek(handle, 0, 2);
  const int size = x_ftell(handle);
  x_fseek(handle, 0, 0);
  // A negative size takes the failure path below without a block; x_free accepts the null. Items
  // of 1 byte make the count read comparable with the size.
  void* block = size >= 0 ? x_fn_malloc(size, "", 0) : nullptr;
  // A partly filled block must never pass for the file.
  if (block == nullptr || (size > 0 && x_fread(block, 1, size, handle) != size)) {
    x_free(block);
    x_fclose(handle);
    return nullptr;
  }
  x_fclose(handle);
  if (length) *length = size;
  return block;
}

void* x_LoadFile(const char* name) {
  int length = 0;
  return x_LoadFileLength(name, &length);
}

void x_InitSTDIO() {
  // Counts every call but fills the slots on the first alone, so functions swapped in later
  // survive another call.
  if (Initialized++ != 0) return;
  g_table.FnPrint = consolePrint;
  g_table.FnOpen = PS2CD_Open;
  g_table.FnClose = PS2CD_Close;
  g_table.FnRead = PS2CD_Read;
  g_table.FnWrite = PS2CD_Write;
  g_table.FnSeek = PS2CD_Seek;
  g_table.FnTell = PS2CD_Tell;
  g_table.FnEOF = PS2CD_EOF;
}

void x_Init() {
  static bool done = false;
  if (done) return;
  done = true;
  x_MemoryInit();
  x_InitSTDIO();
  x_InitMATH();
}
