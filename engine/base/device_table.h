// The engine's small stdio: console output, file access through a table of
// device functions, whole-file loading into the heap, and x_Init.
//
// Callers never see the medium: the table is filled once by x_InitSTDIO and
// every x_f* call forwards to its slot. Formatting shares one 512-byte buffer
// (`Buf`): the text x_printf, x_printfxy and fs produce is valid only until
// the next formatting call, and text longer than 511 characters is cut.
// File handles are opaque pointers owned by the device. One thread only.
#pragma once

#include <cstdarg>

struct x_device_table {
  void (*FnPrint)(const char* text);                             // development console
  // Also print on screen: x_printfxy hands its text here. Empty until the
  // debug font (engine/text/debug_font.h) installs itself when it starts.
  void (*FnPrintAt)(const char* text, int x, int y);
  void* (*FnOpen)(const char* name, const char* mode);           // handle or null
  void (*FnClose)(void* handle);
  int (*FnRead)(void* buffer, int size, int count, void* handle);         // items read
  int (*FnWrite)(const void* buffer, int size, int count, void* handle);  // items written
  int (*FnSeek)(void* handle, int offset, int whence);           // 0
  int (*FnTell)(void* handle);                                   // position in bytes
  int (*FnEOF)(void* handle);                                    // 1 at the end
};

constexpr int kPrintBufferBytes = 512;

// The installed slots. Tests may swap in devices of their own and restore them.
x_device_table* x_DeviceTable();
// Length of the last text formatted by x_printf, x_printfxy, x_sprintf or fs.
int x_LastStrLen();
// The shared formatting buffer (for tests of its bound).
const char* x_PrintBuffer();

int x_vsprintf(char* buffer, const char* format, va_list args);
int x_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int x_printfxy(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int x_sprintf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
int x_fprintf(void* handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* fs(const char* format, ...) __attribute__((format(printf, 1, 2)));

void* x_fopen(const char* name, const char* mode);
void x_fclose(void* handle);
int x_fread(void* buffer, int size, int count, void* handle);
int x_fwrite(const void* buffer, int size, int count, void* handle);
int x_fseek(void* handle, int offset, int whence);
int x_ftell(void* handle);

// Loads a whole file into one heap block owned by the caller (x_free). Null when the
// file does not open, the block cannot be had or the read comes up short; the length
// is then untouched. An empty file gives the heap's zero-size result.
void* x_LoadFileLength(const char* name, int* length);
void* x_LoadFile(const char* name);

// The base library's start-up: heap, device table, math tables. Later calls change nothing.
void x_Init();
void x_InitSTDIO();
