// The diagnostics of the libraries SDL loads at run time, held back while SDL
// probes for a window system or a sound device.
//
// While SDL looks for a display, libwayland-client prints a line when it finds
// no compositor socket (XDG_RUNTIME_DIR unset, as under ssh or in a container)
// even when SDL goes on to X11; while SDL opens the default sound device,
// alsa-lib prints a line for every step that fails when there is no sound
// card. SDL itself then reports the failure that matters (SDL_GetError). A
// LibraryLogHold routes those libraries' messages, for its lifetime, to a
// store that keeps the last one; afterwards they print on stderr as before.
// The libraries' own handler hooks are reached through the dynamic loader,
// as SDL reaches the libraries: a library that is not there is left alone.
#pragma once

enum class HeldLibrary { kWayland, kAlsa };

class LibraryLogHold {
 public:
  explicit LibraryLogHold(HeldLibrary library);
  ~LibraryLogHold();
  LibraryLogHold(const LibraryLogHold&) = delete;
  LibraryLogHold& operator=(const LibraryLogHold&) = delete;

  // The last message held back, without its line end ("" when none).
  const char* last() const;

 private:
  HeldLibrary library_;
  bool held_ = false;
};
