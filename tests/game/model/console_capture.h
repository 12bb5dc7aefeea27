// Captures what the engine prints (x_printf) while a test runs, off the
// engine heap so heap checks see only the code under test.
#pragma once

#include <string>

#include "engine/base/device_table.h"
#include "platform/kernel/host_allocator.h"

class ConsoleCapture {
 public:
  ConsoleCapture() : saved_(x_DeviceTable()->FnPrint) {
    text().clear();
    x_DeviceTable()->FnPrint = [](const char* line) { text() += line; };
  }
  ~ConsoleCapture() { x_DeviceTable()->FnPrint = saved_; }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  static HostString& text() {
    static HostString printed;
    return printed;
  }
  // How often `needle` was printed.
  static int count(const char* needle) {
    int n = 0;
    const std::string_view all(text().data(), text().size());
    for (std::size_t at = all.find(needle); at != std::string_view::npos; at = all.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  void (*saved_)(const char*);
};
