/*
 * Sits between a reader and another pad source, passing samples through unchanged while writing
 * their changes as pad script lines. model_ holds the pads as the lines so far describe them; each
 * sample is compared with it, and each difference becomes an event that is both written and
 * applied to it. The first write error sets failed_, which stops further lines and makes close
 * report failure.
 */
#include "platform/pad/pad_recording.h"

#include <cerrno>
#include <cstring>

#include "platform/pad/pad_script.h"

RecordingPadSource::~RecordingPadSource() { close(nullptr); }

bool RecordingPadSource::open(const char* path, PadSource* inner, HostString* error) {
  close(nullptr);
  path_ = path ? path : "";
  if (!out_.open(path)) {
    if (error) *error = path_ + ": cannot write the pad recording: " + out_.why();
    return false;
  }
  file_ = out_.file();
  inner_ = inner;
  failed_ = false;
  // Starting from unplugged pads makes a pad that is already connected produce a Plug line at its
  // first sample.
  for (PadSample& m : model_) m = PadSample{};
  write("# pad script recorded by qmrace: <vblank> <pad> <verb> [args]");
  return true;
}

bool RecordingPadSource::close(HostString* error) {
  if (file_ == nullptr) return true;
  // Cleared first, so a second close, such as the destructor's, does nothing and returns true.
  file_ = nullptr;
  if (!out_.finish(!failed_)) failed_ = true;
  inner_ = nullptr;
  if (failed_ && error) *error = path_ + ": writing the pad recording failed";
  return !failed_;
}

void RecordingPadSource::write(const HostString& line) {
  if (file_ == nullptr || failed_) return;
  if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) failed_ = true;
}

PadSample RecordingPadSource::sample(uint64_t vblank, int pad) {
  const PadSample s = inner_ ? inner_->sample(vblank, pad) : PadSample{};
  if (pad < 0 || pad >= kPadCount || file_ == nullptr) return s;
  const PadSample& m = model_[pad];
  auto emit = [&](PadScriptEvent e) {
    e.vblank = vblank;
    e.pad = pad;
    write(padScriptFormat(e));
    padScriptApply(model_, e);
  };
  // Pressure is compared only for analog pads, because the Plug event below does not carry it for
  // a digital one.
  const bool kindChanged = s.connected && (s.analog != m.analog || (s.analog && s.pressure != m.pressure));
  if (s.connected != m.connected || kindChanged) {
    if (s.connected)
      emit({0, 0, PadScriptVerb::Plug, !s.analog, s.analog && !s.pressure, 0, 0, 0});
    else
      emit({0, 0, PadScriptVerb::Unplug, false, false, 0, 0, 0});
  }
  if (!s.connected) return s;
  // With model buttons 0x0003 and sample 0x0006, pressed is 0x0004 and released is 0x0001; the
  // held 0x0002 writes nothing.
  const uint16_t pressed = static_cast<uint16_t>(s.buttons & ~m.buttons);
  const uint16_t released = static_cast<uint16_t>(m.buttons & ~s.buttons);
  if (pressed) emit({0, 0, PadScriptVerb::Press, false, false, pressed, 0, 0});
  if (released) emit({0, 0, PadScriptVerb::Release, false, false, released, 0, 0});
  if (s.lx != m.lx || s.ly != m.ly) emit({0, 0, PadScriptVerb::LeftStick, false, false, 0, s.lx, s.ly});
  if (s.rx != m.rx || s.ry != m.ry) emit({0, 0, PadScriptVerb::RightStick, false, false, 0, s.rx, s.ry});
  for (int bit = 0; bit < kPadButtonCount; ++bit) {
    const uint16_t b = static_cast<uint16_t>(1u << bit);
    const int k = padPressureIndex(b);
    if (k >= 0 && s.pressures[k] != m.pressures[k])
      emit({0, 0, PadScriptVerb::Pressure, false, false, b, s.pressures[k], 0});
  }
  return s;
}
