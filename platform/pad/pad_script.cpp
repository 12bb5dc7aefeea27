/*
 * Turns script text into a list of pad events, plays that list back blank by blank, and writes
 * single events as script lines. parse() splits the text into lines and words, Reader checks a
 * line and fills one PadScriptEvent, and load() hands a file's text to parse(). sample() then
 * moves a cursor through the sorted list and lets padScriptApply() change the stored pad states.
 * padScriptFormat() is the reverse of Reader::event(), so a change to a verb must be made in both.
 */
#include "platform/pad/pad_script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxTokens = 24;

// One script line's words. The tokens point into the buffer given to tokenize(), so that buffer
// must outlive the Line.
struct Line {
  const char* tokens[kMaxTokens];
  int count = 0;
  bool tooLong = false;
};

// Splits a line (modified in place) at blanks, up to a '#'.
void tokenize(char* text, Line* line) {
  if (char* hash = std::strchr(text, '#')) *hash = '\0';
  char* save = nullptr;
  // A carriage return counts as a blank, so files with CRLF line ends read the same.
  for (char* t = strtok_r(text, " \t\r", &save); t != nullptr; t = strtok_r(nullptr, " \t\r", &save)) {
    if (line->count == kMaxTokens) {
      line->tooLong = true;
      return;
    }
    line->tokens[line->count++] = t;
  }
}

// A decimal number made of digits only, no larger than `max`.
bool parseNumber(const char* s, uint64_t max, uint64_t* out) {
  if (s == nullptr || *s == '\0') return false;
  uint64_t v = 0;
  for (const char* p = s; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tests before multiplying, so v cannot wrap even for UINT64_MAX. With max 255, "256" stops at
    // v = 25, digit 6, since (255 - 6) / 10 = 24; "255" passes, since (255 - 5) / 10 = 25. The
    // subtraction needs max to be at least 9.
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *out = v;
  return true;
}

// Checks one line at a time and builds the error text. It keeps the caller's fileName and error
// pointers, not copies, so both must outlive it.
class Reader {
 public:
  Reader(const char* fileName, HostString* error) : fileName_(fileName ? fileName : "(script)"), error_(error) {}

  // Returns false whatever happens, so a check can report and leave in one return statement.
  // `format` may use up to two %s; a reason longer than 255 characters is cut.
  bool fail(int lineNumber, const char* format, const char* a = "", const char* b = "") {
    if (error_ != nullptr) {
      char reason[256];
      std::snprintf(reason, sizeof reason, format, a, b);
      char where[64];
      std::snprintf(where, sizeof where, ":%d: ", lineNumber);
      *error_ = HostString(fileName_) + where + reason;
    }
    return false;
  }

  // Fills `e` from one line's tokens (at least three).
  bool event(int n, const Line& l, uint64_t lastVblank, PadScriptEvent* e) {
    uint64_t vblank = 0;
    if (!parseNumber(l.tokens[0], UINT64_MAX, &vblank))
      return fail(n, "bad vertical blank '%s' (a whole number of blanks since start)", l.tokens[0]);
    // An equal blank is allowed, since several events may share one; sample() relies on the list
    // being sorted.
    if (vblank < lastVblank) {
      char before[32];
      std::snprintf(before, sizeof before, "%llu", static_cast<unsigned long long>(lastVblank));
      return fail(n, "time goes back: blank %s comes after blank %s", l.tokens[0], before);
    }
    uint64_t pad = 0;
    if (!parseNumber(l.tokens[1], UINT64_MAX, &pad) || pad >= kPadCount)
      return fail(n, "bad pad '%s' (0-7)", l.tokens[1]);
    *e = PadScriptEvent{vblank, static_cast<int>(pad), PadScriptVerb::Plug, false, false, 0, 0, 0};
    const char* verb = l.tokens[2];
    const char* const* args = l.tokens + 3;
    const int argc = l.count - 3;
    if (std::strcmp(verb, "plug") == 0) return plug(n, args, argc, e);
    if (std::strcmp(verb, "unplug") == 0) {
      e->verb = PadScriptVerb::Unplug;
      return argc == 0 || fail(n, "unplug takes no arguments");
    }
    if (std::strcmp(verb, "press") == 0 || std::strcmp(verb, "release") == 0) {
      e->verb = verb[0] == 'p' ? PadScriptVerb::Press : PadScriptVerb::Release;
      if (argc == 0) return fail(n, "%s needs at least one button", verb);
      for (int i = 0; i < argc; ++i) {
        const uint16_t b = padButtonByName(args[i]);
        if (b == 0) return fail(n, "unknown button '%s'", args[i]);
        e->buttons |= b;
      }
      return true;
    }
    if (std::strcmp(verb, "lstick") == 0 || std::strcmp(verb, "rstick") == 0) {
      e->verb = verb[0] == 'l' ? PadScriptVerb::LeftStick : PadScriptVerb::RightStick;
      if (argc != 2) return fail(n, "%s needs X and Y", verb);
      uint64_t x = 0, y = 0;
      if (!parseNumber(args[0], 255, &x)) return fail(n, "bad stick value '%s' (0-255)", args[0]);
      if (!parseNumber(args[1], 255, &y)) return fail(n, "bad stick value '%s' (0-255)", args[1]);
      e->x = static_cast<uint8_t>(x);
      e->y = static_cast<uint8_t>(y);
      return true;
    }
    if (std::strcmp(verb, "pressure") == 0) {
      e->verb = PadScriptVerb::Pressure;
      if (argc != 2) return fail(n, "pressure needs a button and a value");
      e->buttons = padButtonByName(args[0]);
      if (e->buttons == 0) return fail(n, "unknown button '%s'", args[0]);
      // padScriptApply() uses this index for the pressures array, so select, l3, r3 and start are
      // refused here.
      if (padPressureIndex(e->buttons) < 0) return fail(n, "button '%s' has no pressure", args[0]);
      uint64_t v = 0;
      if (!parseNumber(args[1], 255, &v)) return fail(n, "bad pressure '%s' (0-255)", args[1]);
      e->x = static_cast<uint8_t>(v);
      return true;
    }
    return fail(n, "unknown verb '%s'", verb);
  }

 private:
  bool plug(int n, const char* const* args, int argc, PadScriptEvent* e) {
    e->verb = PadScriptVerb::Plug;
    for (int i = 0; i < argc; ++i) {
      // Each word is taken once: a second 'digital' fails the flag test and ends in the refusal
      // below.
      if (std::strcmp(args[i], "digital") == 0 && !e->digital) {
        e->digital = true;
      } else if (std::strcmp(args[i], "nopressure") == 0 && !e->noPressure) {
        e->noPressure = true;
      } else {
        return fail(n, "plug takes 'digital' and 'nopressure', not '%s'", args[i]);
      }
    }
    return true;
  }

  const char* fileName_;
  HostString* error_;
};

// Buttons, sticks and pressures keep PadSample's resting defaults. The flags depend on each other:
// pressure needs analog and analog needs connected, so restingPad(true, false, true) gives a
// digital pad without pressure.
PadSample restingPad(bool connected, bool analog, bool pressure) {
  PadSample s;
  s.connected = connected;
  s.analog = connected && analog;
  s.pressure = s.analog && pressure;
  return s;
}

}  // namespace

bool ScriptedPadSource::parse(const char* text, const char* fileName, HostString* error) {
  // Cleared before reading, and events_ is filled only after the last line has passed, so a
  // failure leaves an empty source with its pads unplugged.
  events_.clear();
  next_ = 0;
  for (PadSample& p : pads_) p = PadSample{};
  if (text == nullptr) text = "";
  Reader reader(fileName, error);
  decltype(events_) events;
  uint64_t lastVblank = 0;
  int lineNumber = 0;
  const char* p = text;
  while (*p) {
    ++lineNumber;
    const char* end = std::strchr(p, '\n');
    const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // tokenize() writes into its input, so each line is copied; the copy lives until the event is
    // built.
    HostString copy(p, length);
    p += length + (end ? 1 : 0);
    Line line;
    tokenize(copy.data(), &line);
    if (line.tooLong) return reader.fail(lineNumber, "too many words on the line");
    // Blank and comment lines are skipped but still counted, so reported line numbers match the
    // file.
    if (line.count == 0) continue;
    if (line.count < 3) return reader.fail(lineNumber, "expected '<vblank> <pad> <verb> [args]'");
    PadScriptEvent e;
    if (!reader.event(lineNumber, line, lastVblank, &e)) return false;
    lastVblank = e.vblank;
    events.push_back(e);
  }
  events_ = std::move(events);
  return true;
}

bool ScriptedPadSource::load(const char* path, HostString* error) {
  events_.clear();
  next_ = 0;
  for (PadSample& pad : pads_) pad = PadSample{};
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    if (error) *error = HostString(path ? path : "(null)") + ": cannot read the pad script: " + std::strerror(errno);
    return false;
  }
  HostString text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    if (error) *error = HostString(path) + ": cannot read the pad script";
    return false;
  }
  // parse() takes a C string and would stop at the first NUL, silently dropping the rest, so the
  // file is refused with the line the byte is in.
  const size_t nul = text.find('\0');
  if (nul != HostString::npos) {
    int line = 1;
    for (size_t i = 0; i < nul; ++i) line += text[i] == '\n';
    return Reader(path, error).fail(line, "a NUL byte in the line");
  }
  return parse(text.c_str(), path, error);
}

void padScriptApply(PadSample pads[kPadCount], const PadScriptEvent& e) {
  if (e.pad < 0 || e.pad >= kPadCount) return;
  PadSample& s = pads[e.pad];
  switch (e.verb) {
    case PadScriptVerb::Plug:
      // Plugging replaces the whole state, so buttons held before are let go even if the pad was
      // already in.
      s = restingPad(true, !e.digital, !e.noPressure);
      break;
    case PadScriptVerb::Unplug:
      s = restingPad(false, false, false);
      break;
    case PadScriptVerb::Press:
    case PadScriptVerb::Release: {
      const bool press = e.verb == PadScriptVerb::Press;
      s.buttons = static_cast<uint16_t>(press ? (s.buttons | e.buttons) : (s.buttons & ~e.buttons));
      // Walks all 16 bits, since buttons may hold several; select, l3, r3 and start have index -1
      // and touch no pressure.
      for (int bit = 0; bit < kPadButtonCount; ++bit) {
        const uint16_t b = static_cast<uint16_t>(1u << bit);
        const int k = padPressureIndex(b);
        if ((e.buttons & b) != 0 && k >= 0) s.pressures[k] = press ? 255 : 0;
      }
      break;
    }
    case PadScriptVerb::LeftStick:
      s.lx = e.x;
      s.ly = e.y;
      break;
    case PadScriptVerb::RightStick:
      s.rx = e.x;
      s.ry = e.y;
      break;
    case PadScriptVerb::Pressure:
      s.pressures[padPressureIndex(e.buttons)] = e.x;
      break;
  }
}

// Applies the events due for all pads, not only the one asked about, so the order in which pads
// are sampled within a blank does not matter. With events at 10 and 12, sample(11, 0) applies the
// first and leaves the cursor on the second. The cursor does not go back.
PadSample ScriptedPadSource::sample(uint64_t vblank, int pad) {
  while (next_ < events_.size() && events_[next_].vblank <= vblank) padScriptApply(pads_, events_[next_++]);
  if (pad < 0 || pad >= kPadCount) return PadSample{};
  return pads_[pad];
}

HostString padScriptFormat(const PadScriptEvent& e) {
  char head[64];
  std::snprintf(head, sizeof head, "%llu %d ", static_cast<unsigned long long>(e.vblank), e.pad);
  HostString line(head);
  auto buttonList = [&line](uint16_t buttons) {
    for (int bit = 0; bit < kPadButtonCount; ++bit)
      if (buttons & (1u << bit)) line += HostString(" ") + padButtonName(static_cast<uint16_t>(1u << bit));
  };
  char numbers[32];
  switch (e.verb) {
    case PadScriptVerb::Plug:
      line += "plug";
      if (e.digital) line += " digital";
      if (e.noPressure) line += " nopressure";
      break;
    case PadScriptVerb::Unplug:
      line += "unplug";
      break;
    case PadScriptVerb::Press:
      line += "press";
      buttonList(e.buttons);
      break;
    case PadScriptVerb::Release:
      line += "release";
      buttonList(e.buttons);
      break;
    case PadScriptVerb::LeftStick:
    case PadScriptVerb::RightStick:
      std::snprintf(numbers, sizeof numbers, "%s %d %d", e.verb == PadScriptVerb::LeftStick ? "lstick" : "rstick", e.x,
                    e.y);
      line += numbers;
      break;
    case PadScriptVerb::Pressure: {
      // A value that is not exactly one button has no name and is written as '?', which parse()
      // refuses.
      const char* name = padButtonName(e.buttons);
      std::snprintf(numbers, sizeof numbers, " %d", e.x);
      line += HostString("pressure ") + (name ? name : "?") + numbers;
      break;
    }
  }
  return line;
}
