/*
 * Swaps the message handlers of two libraries for ones that format into one static buffer, and
 * puts printing handlers back when the hold ends. The constructor empties the buffer and installs
 * a holding handler, the library calls it with each message, and last() reads what it left. Both
 * libraries and all holds share the buffer, so starting a second hold wipes what the first one
 * kept.
 */
#include "platform/host/library_logs.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The hooks as the libraries declare them (wayland-util.h, alsa/error.h).
using WaylandLogFunc = void (*)(const char* format, va_list args);
using WaylandSetHandler = void (*)(WaylandLogFunc handler);
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler handler);

// Static because the libraries call plain functions that carry no pointer back to a hold. Longer
// messages are cut at 511 characters.
char g_last[512];

void keepLine(const char* prefix, const char* format, va_list args) {
  const int n = std::snprintf(g_last, sizeof g_last, "%s", prefix);
  // The prefix length is the write offset: "libwayland: " is 12 characters, so the message starts
  // at index 12 with 500 bytes left.
  std::vsnprintf(g_last + n, sizeof g_last - static_cast<size_t>(n), format, args);
  const size_t length = std::strlen(g_last);
  if (length > 0 && g_last[length - 1] == '\n') g_last[length - 1] = '\0';
}

void holdWayland(const char* format, va_list args) { keepLine("libwayland: ", format, args); }
// What libwayland-client does by default.
void printWayland(const char* format, va_list args) { std::vfprintf(stderr, format, args); }

void holdAlsa(const char* /*file*/, int /*line*/, const char* function, int err, const char* format, ...) {
  char prefix[96];
  // Cut at 95 characters, which keeps the offset in keepLine well inside the buffer.
  std::snprintf(prefix, sizeof prefix, "alsa-lib: %s: ", function != nullptr ? function : "?");
  va_list args;
  va_start(args, format);
  keepLine(prefix, format, args);
  va_end(args);
  // keepLine has dropped the line end, so the code joins the same line: -2 adds " (error -2)".
  if (err != 0) {
    const size_t length = std::strlen(g_last);
    std::snprintf(g_last + length, sizeof g_last - length, " (error %d)", err);
  }
}

// The library SDL would load, loaded (or found loaded) once; null when it is not installed.
void* library(HeldLibrary which) {
  // Both libraries are opened on the first call, whichever is asked for, and their handles are
  // never closed.
  static void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  static void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  return which == HeldLibrary::kWayland ? wayland : alsa;
}

bool setHandler(HeldLibrary which, bool hold) {
  void* lib = library(which);
  if (lib == nullptr) return false;
  if (which == HeldLibrary::kWayland) {
    auto set = reinterpret_cast<WaylandSetHandler>(dlsym(lib, "wl_log_set_handler_client"));
    if (set == nullptr) return false;
    set(hold ? holdWayland : printWayland);
    return true;
  }
  auto set = reinterpret_cast<AlsaSetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set == nullptr) return false;
  set(hold ? holdAlsa : nullptr);  // null: alsa-lib's own printer again
  return true;
}

}  // namespace

LibraryLogHold::LibraryLogHold(HeldLibrary library) : library_(library) {
  g_last[0] = '\0';
  // Stays false when the library or its hook is absent; the destructor then restores nothing.
  held_ = setHandler(library_, true);
}

LibraryLogHold::~LibraryLogHold() {
  if (held_) setHandler(library_, false);
}

const char* LibraryLogHold::last() const { return g_last; }
