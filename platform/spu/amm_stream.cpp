/*
 * Plays a playlist of 16-bit stream files from disc into the sound mix. Commands arrive in
 * serve(), which changes the one Player g; a new playlist or a song change goes through
 * startFrom(), which opens the first entry that works. The mix pulls the rest: for an output
 * frame, mixStream() lets fill() read sectors into a ring in I/O-processor memory, takes two
 * neighbouring frames with frameAt(), blends them to 48,000 a second, scales them by the music
 * volume and adds them. At a song's end it starts the next entry itself, so the list plays round.
 */
#include "platform/spu/amm_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/sif_rpc.h"
#include "platform/kernel/bus.h"
#include "platform/spu/mix_clock.h"

namespace {

constexpr uint32_t kHeaderBytes = 2048;
constexpr uint32_t kMinRate = 8000, kMaxRate = 48000;
constexpr uint64_t kOutputRate = 48000;
constexpr size_t kMaxLogLines = 20000;

// One opened file and how far it has been read and played. A default Stream is a closed one, and
// assigning it is how the code ends a song.
struct Stream {
  bool open = false;
  uint32_t lsn = 0;          // first sector of the file
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t frames = 0;
  uint64_t dataBytes = 0;    // frames x channels x 2
  uint64_t readBytes = 0;    // stream bytes read into the ring
  // The upper 32 bits are the frame, the lower 32 the fraction: 2.5 frames is 0x0000000280000000.
  uint64_t position = 0;     // play position in source frames, 32.32 fixed point
  // Joining: the previous song's last frame stands before frame 0 until the position passes 1.
  bool bridging = false;
  int32_t bridgeLeft = 0, bridgeRight = 0;
};

struct Player {
  bool started = false;
  bool paused = false;
  float musicVolume = 0.0f;
  uint32_t ring = 0;  // I/O-processor block of kAstmRingBytes, 0 none
  std::vector<HostString, HostAllocator<HostString>> names;
  uint32_t tableAddr = 0;
  uint32_t notifyAddr = 0;  // busAddr of the caller's playlist record
  int32_t entry = -1;
  Stream stream;
  bool silent = true;  // no entry could be opened: nothing plays until the list changes
  bool looping = false;  // a one-entry list starting its song again
  uint64_t maxAhead = 0;
  int32_t starts = 0;
  _astmInitData start{};
  std::vector<HostString, HostAllocator<HostString>> log;
};

Player g;
bool g_keepLog = false;

// A line of the log; a fault (toConsole) goes to the development console as well.
void report(bool toConsole, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report(bool toConsole, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (toConsole) std::printf("%s\n", text);
  if (g_keepLog && g.log.size() < kMaxLogLines) g.log.emplace_back(text);
}

uint32_t readU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The caller's playlist record, when its address is one.
void notify() {
  if (g.notifyAddr == 0) return;
  auto* info = busPtrAs<_astmPlaylist>(g.notifyAddr);
  if (info == nullptr) return;
  info->nEntries = static_cast<uint32_t>(g.names.size());
  info->entries = g.tableAddr;
  info->nextEntry = g.entry < 0 ? 0 : static_cast<uint32_t>(g.entry);
  info->eeNotifyAddr = g.notifyAddr;
}

bool readSector(uint32_t lsn, uint8_t* out) {
  sceCdRMode mode{0, 0, 0, 0};
  if (sceCdRead(lsn, 1, out, &mode) != 1) return false;
  return sceCdSync(0) == 0;
}

// The ring is allocated once and serves one song after another. An allocation that failed at
// kAstmStart is tried again when a song opens.
bool ensureRing() {
  if (g.ring != 0) return true;
  g.ring = sceSifAllocIopHeap(kAstmRingBytes);
  return g.ring != 0;
}

// Opens entry `e`: false (a line) when it is missing or damaged.
bool openEntry(int32_t e) {
  // Closed first, so each false below leaves no half-opened stream.
  g.stream = Stream{};
  const HostString& name = g.names[static_cast<size_t>(e)];
  HostString path = name;
  if (path.rfind("cdrom0:", 0) == 0) path.erase(0, 7);
  sceCdlFILE file{};
  if (!cdvdFindFile(path.c_str(), &file)) {
    report(true, "astm: %s: no such stream", name.c_str());
    return false;
  }
  // A shorter file would make file.size - kHeaderBytes below wrap and let a frame count pass that
  // the file cannot hold.
  if (file.size < kHeaderBytes) {
    report(true, "astm: %s: shorter than the header (%u bytes)", name.c_str(), file.size);
    return false;
  }
  uint8_t header[kCdSectorBytes];
  if (!readSector(file.lsn, header)) {
    report(true, "astm: %s: the header cannot be read", name.c_str());
    return false;
  }
  const uint16_t channels = readU16(header + 4), bits = readU16(header + 6);
  const uint32_t rate = readU32(header + 8), frames = readU32(header + 12), offset = readU32(header + 16);
  const char* fault = nullptr;
  // The first fault found is the one reported. The size test multiplies in 64 bits, since a large
  // frame count times 4 does not fit 32.
  if (std::memcmp(header, "STM1", 4) != 0)
    fault = "not a stream";
  else if (channels != 1 && channels != 2)
    fault = "channels not 1 or 2";
  else if (bits != 16)
    fault = "samples not 16-bit";
  else if (rate < kMinRate || rate > kMaxRate)
    fault = "rate outside 8,000-48,000";
  else if (frames == 0)
    fault = "no frames";
  else if (offset != kHeaderBytes)
    fault = "data not at 2,048";
  else if (uint64_t{frames} * channels * 2 > file.size - kHeaderBytes)
    fault = "frames past the end of the file";
  if (fault != nullptr) {
    report(true, "astm: %s: %s", name.c_str(), fault);
    return false;
  }
  if (!ensureRing()) {
    report(true, "astm: %s: no I/O-processor memory for the ring", name.c_str());
    return false;
  }
  g.stream.open = true;
  g.stream.lsn = file.lsn;
  g.stream.channels = channels;
  g.stream.rate = rate;
  g.stream.frames = frames;
  g.stream.dataBytes = uint64_t{frames} * channels * 2;
  report(false, "astm play %d %s", e, name.c_str());
  // The development console hears of each new song; a one-entry list looping does not repeat it.
  if (!g.looping) std::printf("AMM: playing %s\n", name.c_str());
  return true;
}

// Plays entry `first` or, failing that, the ones after it (wrapping); silent when none opens.
void startFrom(int32_t first) {
  const int32_t n = static_cast<int32_t>(g.names.size());
  // Worked out before the stream is cleared, as it asks whether the same single song was playing
  // until now.
  g.looping = n == 1 && !g.silent && g.stream.open && g.entry == first;
  g.stream = Stream{};
  g.silent = true;
  for (int32_t k = 0; k < n; ++k) {
    // Wraps once round the list: first = 2 with n = 3 tries 2, 0, 1. `first` must not be negative.
    const int32_t e = (first + k) % n;
    if (openEntry(e)) {
      g.entry = e;
      g.silent = false;
      notify();
      return;
    }
  }
  if (n > 0) report(true, "astm: nothing in the playlist can be played");
  g.entry = n > 0 ? first % n : -1;
  notify();
}

// Reads sectors until the frame after `needFrame` is in the ring, never more than the ring ahead of the
// consumed position; false on a read error.
bool fill(uint64_t needFrame) {
  Stream& s = g.stream;
  const uint64_t frameBytes = s.channels * 2;
  const uint64_t consumed = (s.position >> 32) * frameBytes;
  // Blending needs needFrame and the one after it, thus needFrame + 2 frames from the start: frame
  // 0 of a stereo song wants 8 bytes, which reads one sector.
  const uint64_t want = std::min<uint64_t>((needFrame + 2) * frameBytes, s.dataBytes);
  uint8_t sector[kCdSectorBytes];
  while (s.readBytes < want && s.readBytes < s.dataBytes) {
    // A sector that would overwrite frames not yet played waits for a later call; this is no
    // error.
    if (s.readBytes + kCdSectorBytes > consumed + kAstmRingBytes) break;
    const uint32_t lsn = s.lsn + 1 + static_cast<uint32_t>(s.readBytes / kCdSectorBytes);
    if (!readSector(lsn, sector)) return false;
    const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(kCdSectorBytes, s.dataBytes - s.readBytes));
    // The write is not split at the ring's end, so kAstmRingBytes must be a multiple of the sector
    // size.
    const uint32_t at = static_cast<uint32_t>(s.readBytes % kAstmRingBytes);
    iopMemoryWrite(g.ring + at, sector, bytes);
    s.readBytes += bytes;
    g.maxAhead = std::max(g.maxAhead, s.readBytes - consumed);
  }
  return true;
}

// Frame `f` of the stream as left and right, from the ring; silence for a frame not read yet.
void frameAt(uint64_t f, int32_t* left, int32_t* right) {
  const Stream& s = g.stream;
  if (f >= s.frames) f = s.frames - 1;
  const uint64_t byte = f * s.channels * 2;
  *left = *right = 0;
  if (byte + s.channels * 2 > s.readBytes) return;
  const auto* ring = static_cast<const uint8_t*>(iopMemoryPtr(g.ring, kAstmRingBytes));
  if (ring == nullptr) return;
  // A frame is read in one piece, so the ring must also hold a whole number of 4-byte frames. Mono
  // gives its sample to both sides.
  const uint8_t* at = ring + byte % kAstmRingBytes;
  *left = static_cast<int16_t>(at[0] | at[1] << 8);
  *right = s.channels == 2 ? static_cast<int16_t>(at[2] | at[3] << 8) : *left;
}

int16_t saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Handles one command. A payload that is missing or shorter than its struct is ignored, and the
// others are copied out before use.
void serve(void*, int function, const void* send, int sendBytes, void*, int) {
  report(false, "astm %d", function);
  switch (function) {
    case kAstmStart: {
      if (send == nullptr || sendBytes < static_cast<int>(sizeof(_astmInitData))) break;
      _astmInitData init;
      std::memcpy(&init, send, sizeof init);
      g.started = true;
      ++g.starts;
      g.start = init;
      ensureRing();
      if (auto* info = busPtrAs<_anBufferInfo>(init.eeNotifyAddr)) info->bufferAddr = 0;
      break;
    }
    case kAstmPause:
      g.paused = true;
      break;
    case kAstmResume:
      g.paused = false;
      break;
    case kAstmVolume: {
      if (send == nullptr || sendBytes < static_cast<int>(sizeof(_astmVolumeRequest))) break;
      _astmVolumeRequest v;
      std::memcpy(&v, send, sizeof v);
      // std::clamp hands a NaN back unchanged, so it is caught first and becomes silence.
      g.musicVolume = std::isnan(v.musicVol) ? 0.0f : std::clamp(v.musicVol, 0.0f, 1.0f);
      break;
    }
    case kAstmEffects:
      break;
    case kAstmPlaylist: {
      if (send == nullptr || sendBytes < static_cast<int>(sizeof(_astmPlaylist))) break;
      _astmPlaylist list;
      std::memcpy(&list, send, sizeof list);
      // A refused list changes nothing: the current song plays on.
      if (list.nEntries == 0 || list.nEntries > kAstmMaxEntries) {
        report(true, "astm: a playlist of %u names is refused", list.nEntries);
        break;
      }
      const auto* table = static_cast<const char*>(
          iopMemoryPtr(list.entries, list.nEntries * static_cast<uint32_t>(sizeof(_astmFileStreamRequest))));
      if (table == nullptr) {
        report(true, "astm: the playlist's names lie outside I/O-processor memory");
        break;
      }
      g.names.clear();
      for (uint32_t k = 0; k < list.nEntries; ++k) {
        const char* at = table + k * sizeof(_astmFileStreamRequest);
        // A name may fill its whole record without a terminating NUL; strnlen stops at the
        // record's end.
        g.names.emplace_back(at, strnlen(at, sizeof(_astmFileStreamRequest)));
      }
      g.tableAddr = list.entries;
      g.notifyAddr = list.eeNotifyAddr;
      startFrom(0);
      break;
    }
    case kAstmControl: {
      if (send == nullptr || sendBytes < static_cast<int>(sizeof(_astmPlaylistCtl))) break;
      _astmPlaylistCtl ctl;
      std::memcpy(&ctl, send, sizeof ctl);
      const uint32_t n = static_cast<uint32_t>(g.names.size());
      if (n == 0) {
        report(true, "astm: no playlist to control");
        break;
      }
      if (ctl.cmd == 0) {
        // val is a signed step. With n = 4, entry 1 and val 0xFFFFFFFE (-2), the sum is -1, its
        // remainder -1, and adding n gives entry 3. The sum is taken in 64 bits so it cannot
        // overflow.
        const int64_t next = (int64_t{g.entry < 0 ? 0 : g.entry} + static_cast<int32_t>(ctl.val)) % n;
        startFrom(static_cast<int32_t>(next < 0 ? next + n : next));
      } else if (ctl.cmd == 1) {
        if (ctl.val >= n) {
          report(true, "astm: song %u is outside the playlist of %u", ctl.val, n);
          break;
        }
        startFrom(static_cast<int32_t>(ctl.val));
      }
      break;
    }
    case kAstmShutdown:
      g.started = false;
      g.stream = Stream{};
      g.silent = true;
      g.names.clear();
      g.entry = -1;
      g.notifyAddr = 0;
      g.tableAddr = 0;
      if (g.ring != 0) sceSifFreeIopHeap(g.ring);
      g.ring = 0;
      break;
    default:
      break;
  }
}

}  // namespace

void astmStartServer() {
  iopRegisterServer(kAstmServerId, serve, nullptr);
  spuSetAddedMix(astmMixIntoWide);
}

namespace {

// The stream's frames added into `mix`; `add` puts a sum where it belongs.
template <typename Sample, typename Add>
void mixStream(Sample* mix, int frames, Add add) {
  // Leaving here while paused keeps the position, so playback resumes at the same frame. An empty
  // list must not get further, as n is a divisor below.
  if (g.paused || g.silent || g.names.empty()) return;
  const int32_t n = static_cast<int32_t>(g.names.size());
  int failures = 0;
  // A read error moves on to the next entry; when every entry failed in this mix, silence until the list
  // changes rather than a busy loop.
  auto readFailed = [&]() {
    report(true, "astm: %s: a read failed", g.names[static_cast<size_t>(g.entry)].c_str());
    if (++failures >= n) {
      g.stream = Stream{};
      g.silent = true;
      return;
    }
    startFrom((g.entry + 1) % n);
  };
  for (int i = 0; i < frames; ++i) {
    if (g.silent || !g.stream.open) return;
    Stream& s = g.stream;
    uint64_t f = s.position >> 32;
    if (s.bridging && f >= 1) {
      // While bridging, position 0 means the old song's last frame and 1 means the new song's
      // frame 0; taking 1 away returns to normal counting.
      s.position -= uint64_t{1} << 32;
      s.bridging = false;
      f = s.position >> 32;
    }
    if (!s.bridging && f + 1 >= s.frames) {
      // The song's last frame: the next entry starts at once and its first frame follows this one.
      if (!fill(s.frames - 1)) {
        readFailed();
        // Undoes the loop's ++i, so the same output frame is tried again with the next song and no
        // gap is left.
        --i;
        continue;
      }
      int32_t left, right;
      frameAt(s.frames - 1, &left, &right);
      // The fraction already played past the last frame: with 100 frames and position 99.25 it is
      // 0.25, so the new song begins a quarter of the way from that frame to its own first. It
      // must be taken before startFrom() clears the stream.
      const uint64_t carry = s.position - (uint64_t{s.frames - 1} << 32);
      startFrom((g.entry + 1) % n);
      if (g.silent) return;
      g.stream.bridging = true;
      g.stream.bridgeLeft = left;
      g.stream.bridgeRight = right;
      g.stream.position = carry;
      --i;
      continue;
    }
    if (!fill(f)) {
      readFailed();
      --i;
      continue;
    }
    int32_t l0, r0, l1, r1;
    if (s.bridging) {
      l0 = s.bridgeLeft;
      r0 = s.bridgeRight;
      frameAt(0, &l1, &r1);
    } else {
      frameAt(f, &l0, &r0);
      frameAt(f + 1, &l1, &r1);
    }
    const int64_t frac = static_cast<int64_t>(s.position & 0xFFFFFFFFu);
    // Linear blend: l0 = 100, l1 = 200 and a fraction of 0.25 (0x40000000) give 125. The product
    // needs 64 bits.
    const int32_t l = static_cast<int32_t>(l0 + ((static_cast<int64_t>(l1 - l0) * frac) >> 32));
    const int32_t r = static_cast<int32_t>(r0 + ((static_cast<int64_t>(r1 - r0) * frac) >> 32));
    add(mix[2 * i], static_cast<int32_t>(std::lround(static_cast<float>(l) * g.musicVolume)));
    add(mix[2 * i + 1], static_cast<int32_t>(std::lround(static_cast<float>(r) * g.musicVolume)));
    // 44,100 Hz moves 0.91875 of a frame for each output frame. openEntry() allows at most 48,000,
    // so a step is never more than one frame and none is skipped.
    s.position += (uint64_t{s.rate} << 32) / kOutputRate;
  }
}

}  // namespace

// Clamps each sum to 16 bits; astmMixIntoWide() adds without a clamp.
void astmMixInto(int16_t* mix, int frames) {
  mixStream(mix, frames, [](int16_t& to, int32_t v) { to = saturate(to + v); });
}

void astmMixIntoWide(int32_t* mix, int frames) {
  mixStream(mix, frames, [](int32_t& to, int32_t v) { to += v; });
}

AstmState astmState() {
  AstmState s{};
  s.started = g.started;
  s.paused = g.paused;
  s.playing = !g.silent && g.stream.open;
  s.entry = g.entry;
  s.entries = static_cast<uint32_t>(g.names.size());
  s.musicVolume = g.musicVolume;
  // Counts in the current song only, like bytesRead; maxAhead and starts run on until astmReset().
  s.framesPlayed = g.stream.position >> 32;
  s.bytesRead = g.stream.readBytes;
  s.maxAhead = g.maxAhead;
  s.starts = g.starts;
  s.start = g.start;
  return s;
}

const std::vector<HostString, HostAllocator<HostString>>& astmLog() { return g.log; }
void astmClearLog() { g.log.clear(); }
void astmKeepLog(bool on) { g_keepLog = on; }

void astmReset() {
  // Freed first, since the new Player forgets the address. The log is swapped out and back so that
  // it survives the reset.
  if (g.ring != 0) sceSifFreeIopHeap(g.ring);
  g.ring = 0;
  std::vector<HostString, HostAllocator<HostString>> log;
  log.swap(g.log);
  g = Player{};
  g.log.swap(log);
}
