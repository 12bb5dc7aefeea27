/*
 * Turns channel settings into register writes, queues them as command records and has the I/O
 * processor run them in batches. Setters find a channel's core and voice, then go through
 * ovSoundHardwareAddToBatch, which folds repeated writes into one record. ovSoundHardwareSendBatch
 * empties a list only once the remote call has accepted it, so a failed frame is retried by the
 * next send. It also notes the voices it keyed on in keyOnUnconfirmed, which
 * ovSoundHardwareMaintenance uses to tell a fresh end flag from a stale one. ovSoundHardwareInit
 * must succeed before maintenance does anything.
 */
#include "engine/sound/sound_hardware.h"

#include <cmath>
#include <cstring>

#include "platform/iop/iop_memory.h"
#include "platform/kernel/interrupts.h"

namespace {

// Command kinds (`_BatchCommand::func`).
constexpr int kFuncSetParam = 1;
constexpr int kFuncSetSwitch = 2;
constexpr int kFuncSetAddress = 3;
constexpr int kFuncSetCoreAttr = 4;

// These are core 0 entries. Setting bit 0 addresses core 1, so key-on is 0x1500 for core 0 and
// 0x1501 for core 1.
constexpr int kEntryKeyOn = 0x1500;
constexpr int kEntryKeyOff = 0x1600;
constexpr int kEntryEndFlags = 0x1700;
constexpr int kEntryMasterLeft = 0x0980;
constexpr int kEntryMasterRight = 0x0A80;
constexpr int kEntryAddress = 0x2040;
constexpr int kEntryCoreAttr = 0x000A;

constexpr int kRegVolumeLeft = 0x00;
constexpr int kRegVolumeRight = 0x01;
constexpr int kRegPitch = 0x02;
constexpr int kRegAdsr1 = 0x03;
constexpr int kRegAdsr2 = 0x04;

constexpr uint32_t kAllVoices = 0xFFFFFF;
constexpr float kLevelScale = 16383.0f;  // K

// Register values by envelope number (see platform/spu/envelope.h for their reading).
const uint16_t adsr1[2] = {0x000F, 0x0001};
const uint16_t adsr2[2] = {0x0010, 0x0040};

// Static storage starts zeroed, so both lists are empty and soundHardwareInitialized is 0 before
// the first init.
_ov_sound_hardware g_hw;

struct Voice {
  int core;
  int voice;
  bool hasRearCopy;  // a core-0 channel, which an instance owns
};

// Channel 30, for example, becomes core 1, voice 6, without a rear copy. A negative number
// converted to unsigned lands far above 47 and is refused too.
bool voiceOf(uint32_t channel, Voice* v) {
  if (channel >= 48) return false;
  *v = {channel < 24 ? 0 : 1, static_cast<int>(channel % 24), channel < 24};
  return true;
}

// Register 2 of voice 5 gives 0x020A on core 0 and 0x020B on core 1.
int voiceEntry(int reg, int voice, int core) { return (reg << 8) | (voice << 1) | core; }

// A voice register for the voice (list 0) and then its rear copy (list 1).
int setVoiceRegister(const Voice& v, int reg, uint32_t value) {
  // If the voice's own record does not fit, the rear copy gets no value either.
  if (ovSoundHardwareAddToBatch(0, kFuncSetParam, voiceEntry(reg, v.voice, v.core), value) < 0) return -1;
  if (v.hasRearCopy && ovSoundHardwareAddToBatch(1, kFuncSetParam, voiceEntry(reg, v.voice, 1), value) < 0) return -1;
  return 0;
}

// Both switch commands are tried; -1 if either failed.
int setVoiceSwitch(const Voice& v, int entry) {
  const uint32_t mask = 1u << v.voice;
  int result = ovSoundHardwareAddToBatch(0, kFuncSetSwitch, entry | v.core, mask);
  if (v.hasRearCopy && ovSoundHardwareAddToBatch(1, kFuncSetSwitch, entry | 1, mask) < 0) result = -1;
  return result;
}

// The other flags stay as they are, INSTANCE_USED included, so the sample layer can still find the
// instance and destroy it.
void markFinished(int index) {
  _SampleInstance& inst = ovSoundState().instances[index];
  inst.status = (inst.status | INSTANCE_FINISHED) & ~INSTANCE_PLAYING;
}

// K times a product in [0, 1] (more with a master volume above 1), truncated; NaN and
// negatives give 0 and the level never passes K.
uint32_t level(float product) {
  const float x = kLevelScale * product;
  // The test is negated because any comparison with NaN is false, which sends NaN down this path.
  if (!(x > 0.0f)) return 0;
  // The limit is applied before the conversion, since converting a float too large for the integer
  // type is undefined.
  if (x >= kLevelScale) return static_cast<uint32_t>(kLevelScale);
  return static_cast<uint32_t>(x);
}

float clampUnit(float x, float low, float nanValue) {
  // NaN fails both comparisons below and would come out unchanged, so it is replaced first.
  if (std::isnan(x)) return nanValue;
  return x < low ? low : (x > 1.0f ? 1.0f : x);
}

// Withdraws a voice's bit from queued key-on records of one list; a record left empty goes.
void withdrawKeyOn(_BatchList& list, int entry, uint32_t bit) {
  for (uint32_t i = 0; i < list.count; ++i) {
    _BatchCommand& c = list.commands[i];
    if (c.func != kFuncSetSwitch || c.entry != entry) continue;
    c.value &= ~bit;
    // A mask of 0x5 losing bit 0 stays queued as 0x4. At zero the record is closed up, with the
    // later ones keeping their order.
    if (c.value == 0) {
      std::memmove(&list.commands[i], &list.commands[i + 1], (list.count - i - 1) * sizeof(_BatchCommand));
      --list.count;
    }
    // Stopping at the first match is enough, because ovSoundHardwareAddToBatch keeps one record
    // per kind and entry.
    return;
  }
}

// Whether a record sets a register or the start address of one voice of one core.
bool isVoiceSetting(const _BatchCommand& c, int voice, int core) {
  // The kind must be checked along with the entry: kEntryCoreAttr is 0x000A, the same number as
  // register 0 of voice 5 on core 0.
  const int low = (voice << 1) | core;
  if (c.func == kFuncSetParam) return c.entry <= 0x04FF && (c.entry & 0xFF) == low;
  return c.func == kFuncSetAddress && c.entry == (kEntryAddress | low);
}

// A voice joins a key-on record queued earlier in the frame: its own settings, queued after
// that record, move in front of it (keeping their order), so the voice starts from its new
// address with its new registers rather than from what it had last.
uint32_t hoistVoiceSettings(_BatchList& list, uint32_t keyOnAt, int voice, int core) {
  for (uint32_t q = keyOnAt + 1; q < list.count; ++q) {
    if (!isVoiceSetting(list.commands[q], voice, core)) continue;
    const _BatchCommand moved = list.commands[q];
    // The records from the key-on up to just before q shift up one place, over the slot saved in
    // moved. With key-on K, another record X and the voice's setting P, the order K X P becomes P
    // K X.
    std::memmove(&list.commands[keyOnAt + 1], &list.commands[keyOnAt], (q - keyOnAt) * sizeof(_BatchCommand));
    list.commands[keyOnAt] = moved;
    ++keyOnAt;
  }
  // The key-on's new index goes back to the caller, which needs it to hoist the settings of the
  // next joining voice.
  return keyOnAt;
}

// Looks for core 0's key-on alone, because the end flags are read from that core. Key-ons for
// channels 24 to 47 carry the core 1 entry and are passed over.
uint32_t keyOnMask(const _BatchList& list) {
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.commands[i].func == kFuncSetSwitch && list.commands[i].entry == kEntryKeyOn)
      return list.commands[i].value & kAllVoices;
  return 0;
}

}  // namespace

_ov_sound_hardware& ovSoundHardwareState() { return g_hw; }

int ovSoundHardwareInit() {
  if (g_hw.soundHardwareInitialized) return -1;
  if (sceSdRemoteInit() == -1) return -1;
  if (sceSdRemote(1, kSdRequestInit, 0) == -1) return -1;
  if (sceSifInitIopHeap() < 0) return -1;
  g_hw.BatchOnIOP = sceSifAllocIopHeap(kSoundBatchBufferBytes);
  if (g_hw.BatchOnIOP == 0) return -1;
  // Must come before the first records are queued below, or it would wipe them.
  std::memset(static_cast<void*>(g_hw.Batch), 0, sizeof g_hw.Batch);
  g_hw.keyOnUnconfirmed = 0;
  for (int entry : {kEntryMasterLeft, kEntryMasterRight, kEntryMasterLeft | 1, kEntryMasterRight | 1})
    if (ovSoundHardwareAddToBatch(0, kFuncSetParam, entry, 0x3FFF) < 0) return -1;
  if (ovSoundHardwareAddToBatch(0, kFuncSetCoreAttr, kEntryCoreAttr, 0x0080) < 0) return -1;
  // The result is not checked: if the send fails, the records stay in list 0 and go out with the
  // next one.
  ovSoundHardwareSendBatch();
  g_hw.soundHardwareInitialized = 1;
  return 0;
}

int ovSoundHardwareInitMemory() {
  ovSoundState().soundMemBottom = kSoundMemBottom;
  ovSoundState().soundMemTop = kSoundMemTop;
  return 0;
}

void ovSoundHardwareInitChannel(_SampleInstance*) {}

int ovSoundHardwareSetChannelAddress(int channel, uint32_t address, int /*length*/) {
  Voice v;
  if (channel < 0 || !voiceOf(static_cast<uint32_t>(channel), &v)) return -1;
  if (ovSoundHardwareAddToBatch(0, kFuncSetAddress, kEntryAddress | (v.voice << 1) | v.core, address) < 0) return -1;
  if (v.hasRearCopy && ovSoundHardwareAddToBatch(1, kFuncSetAddress, kEntryAddress | (v.voice << 1) | 1, address) < 0)
    return -1;
  return 0;
}

// Queues the key-on without touching the instance. INSTANCE_PLAYING is set later by
// ovSoundHardwareMaintenance, once the batch has gone out.
int ovSoundHardwareStartChannel(int channel, int /*looped*/) {
  Voice v;
  if (channel < 0 || !voiceOf(static_cast<uint32_t>(channel), &v)) return -1;
  return setVoiceSwitch(v, kEntryKeyOn);
}

int ovSoundHardwareStopChannel(int channel) {
  Voice v;
  if (channel < 0 || !voiceOf(static_cast<uint32_t>(channel), &v)) return -1;
  // The instance is marked at once, even though the key-off waits for the batch. The test also
  // guards the index, as channels from 24 up have no entry in the instance table.
  if (v.hasRearCopy) markFinished(channel);
  return setVoiceSwitch(v, kEntryKeyOff);
}

int ovSoundHardwareStopAllChannels() {
  for (int i = 0; i < kSoundInstanceCount; ++i) markFinished(i);
  int result = 0;
  // Both cores are tried even if the first call fails, and either failure gives -1.
  if (sceSdRemote(1, kSdRequestSetSwitch, kEntryKeyOff, kAllVoices) == -1) result = -1;
  if (sceSdRemote(1, kSdRequestSetSwitch, kEntryKeyOff | 1, kAllVoices) == -1) result = -1;
  return result;
}

int ovSoundHardwareSetChannelEnvelope(uint32_t channel, uint32_t envelope) {
  Voice v;
  // The range check protects the table lookups and also refuses the all-ones value of an instance
  // whose envelope was not chosen.
  if (envelope > 1 || !voiceOf(channel, &v)) return -1;
  if (setVoiceRegister(v, kRegAdsr1, adsr1[envelope]) < 0) return -1;
  return setVoiceRegister(v, kRegAdsr2, adsr2[envelope]);
}

uint32_t ovSoundPitchFromRate(int rate) {
  // The product is taken in 64 bits because rate x 4096 leaves 32-bit range above 524287 Hz. 44100
  // Hz gives 3763, and the unchosen rate -1 truncates to 0.
  const int64_t pitch = int64_t{rate} * 4096 / 48000;
  if (pitch < 0) return 0;
  return pitch > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(pitch);
}

int ovSoundHardwareSetChannelRate(uint32_t channel, int rate) {
  Voice v;
  if (!voiceOf(channel, &v)) return -1;
  return setVoiceRegister(v, kRegPitch, ovSoundPitchFromRate(rate));
}

uint32_t ovSoundShapeLevel(uint32_t x) {
  // The curve peaks at 16383 and would fall again beyond it. The limit also keeps x * x within 32
  // bits. An input of 8191 gives 16382 - 4095 = 12287.
  if (x > 16383) x = 16383;
  const uint32_t shaped = 2 * x - (x * x) / 16383;
  return shaped >= 0x4000 ? 0x3FFF : shaped;
}

int ovSoundHardwareSetChannelPan(uint32_t channel, const _Pan5Dot1* pan) {
  Voice v;
  if (pan == nullptr || !voiceOf(channel, &v)) return -1;
  const _ov_sound& s = ovSoundState();
  const float lr = clampUnit(pan->panLR, -1.0f, 1.0f);
  const float fb = clampUnit(pan->panFB, -1.0f, 1.0f);
  // The routing: positioned, else centre, else low-frequency, else silent. NaN levels count as 0.
  const float levels[3] = {clampUnit(pan->panVolume, 0.0f, 0.0f), clampUnit(pan->centerVolume, 0.0f, 0.0f),
                           clampUnit(pan->lfeVolume, 0.0f, 0.0f)};
  int routing = 3;
  // Counting down lets the lowest non-zero index win: levels 0, 0.5 and 0.8 choose the centre.
  for (int i = 2; i >= 0; --i)
    if (levels[i] != 0.0f) routing = i;
  const float vol = routing < 3 ? levels[routing] : 0.0f;
  // Maps -1..+1 to 0..1, so the shares of two opposite sides add up to 1.
  const float uLR = (1.0f + lr) / 2.0f;
  const float uFB = (1.0f + fb) / 2.0f;
  const float m = s.masterVolume;
  uint32_t left = 0, right = 0, rear = 0;
  if (routing == 0 && s.speakerConfig == 3) {
    // With full volume, master 1, panLR 0 and panFB -1, left and right each get 8191 and rear gets
    // 0. At panFB +1 everything goes to rear.
    left = level(m * vol * (1.0f - uLR) * (1.0f - uFB));
    right = level(m * vol * uLR * (1.0f - uFB));
    rear = level(m * vol * uFB);
    if (rear >= 0x4000) rear = 0x3FFF;
  } else if (routing == 0 && s.speakerConfig == 1) {
    left = level(m * vol * (1.0f - uLR));
    right = level(m * vol * uLR);
  } else if (routing < 3) {
    // Centre and low-frequency sounds in any speaker setup, and positioned ones in mono, put half
    // the level on each side.
    left = right = level(m * vol * 0.5f);
  }
  // Only the front pair is shaped; rear goes out as computed.
  left = ovSoundShapeLevel(left);
  right = ovSoundShapeLevel(right);
  if (ovSoundHardwareAddToBatch(0, kFuncSetParam, voiceEntry(kRegVolumeLeft, v.voice, v.core), left) < 0) return -1;
  if (ovSoundHardwareAddToBatch(0, kFuncSetParam, voiceEntry(kRegVolumeRight, v.voice, v.core), right) < 0) return -1;
  // Also runs for unpositioned sounds, where rear is 0, so a rear level left by an earlier
  // placement is replaced.
  if ((s.speakerConfig & 2) && v.hasRearCopy) {
    // The rear copy: the same level on both sides, the right one phase-inverted.
    if (ovSoundHardwareAddToBatch(1, kFuncSetParam, voiceEntry(kRegVolumeLeft, v.voice, 1), rear) < 0) return -1;
    if (ovSoundHardwareAddToBatch(1, kFuncSetParam, voiceEntry(kRegVolumeRight, v.voice, 1), 0x7FFF - rear) < 0)
      return -1;
  }
  return 0;
}

int ovSoundHardwareDownloadSample(_Sample* sample, const void* data) {
  if (sample == nullptr) return -1;
  const uint32_t length = static_cast<uint32_t>(sample->header.length);
  uint32_t source = sample->iopRam;
  uint32_t temporary = 0;
  // Data already held on the I/O processor is used in place. Otherwise it passes through a
  // temporary block, which is freed on every path below.
  if (source == 0) {
    if (data == nullptr) return -1;
    temporary = sceSifAllocIopHeap(length);
    if (temporary == 0) return -1;
    // Writes cached data back to main memory, because the transfer reads memory and not the cache.
    FlushCache(0);
    if (sceSdTransToIOP(data, temporary, length, 1) == -1) {
      sceSifFreeIopHeap(temporary);
      return -1;
    }
    source = temporary;
  }
  int result = 0;
  if (sceSdRemote(1, kSdRequestVoiceTrans, 0, 0, source, sample->soundRam, length) == -1) result = -1;
  // Waits for the transfer to end. The temporary block is its source and must not be freed
  // earlier.
  if (result == 0 && sceSdRemote(1, kSdRequestVoiceTransStatus, 0, 1) == -1) result = -1;
  if (temporary != 0 && sceSifFreeIopHeap(temporary) != 0) result = -1;
  return result;
}

// The sample's iopRam and header.length must be set before the call, as they give the destination
// and the size.
int ovSoundHardwareDownloadSampleToIOP(_Sample* sample, const void* data) {
  if (sample == nullptr || data == nullptr) return -1;
  FlushCache(0);
  return sceSdTransToIOP(data, sample->iopRam, static_cast<uint32_t>(sample->header.length), 1) == -1 ? -1 : 0;
}

uint32_t ovSoundAllocIopRam(uint32_t size) { return sceSifAllocIopHeap(size); }

int ovSoundFreeIopRam(uint32_t address) { return sceSifFreeIopHeap(address) != 0 ? -1 : 0; }

void ovSoundHardwareMaintenance() {
  if (!g_hw.soundHardwareInitialized) return;
  const int read = sceSdRemote(1, kSdRequestGetSwitch, kEntryEndFlags);
  // A failed read leaves keyOnUnconfirmed as it is, so those voices are judged by the next
  // successful read.
  if (read == -1) return;
  const uint32_t ended = static_cast<uint32_t>(read);
  _ov_sound& s = ovSoundState();
  for (int n = 0; n < kSoundInstanceCount; ++n) {
    _SampleInstance& inst = s.instances[n];
    const uint32_t bit = 1u << n;
    if (inst.status & INSTANCE_FINISHED) continue;
    const bool used = (inst.status & INSTANCE_USED) != 0;
    // Reaching the loop end raises a looping voice's end flag while it still sounds, so the flag
    // is ignored here and only a stop finishes the instance.
    if (used && ovSoundIsSampleSlot(inst.sample) && (inst.sample->status & SAMPLE_LOOPED)) {
      inst.status |= INSTANCE_PLAYING;
    } else if (ended & bit) {
      // A one-shot may end before the first read after its key-on: it never showed as
      // playing, but the key-on reached the voice, so its end bit is its own.
      if ((inst.status & INSTANCE_PLAYING) || (used && (g_hw.keyOnUnconfirmed & bit))) markFinished(n);
    } else {
      inst.status |= INSTANCE_PLAYING;
    }
  }
  // This read has covered every voice keyed on so far. An end flag on a voice that is neither
  // playing nor unconfirmed is left over from earlier use and finishes nothing.
  g_hw.keyOnUnconfirmed = 0;
}

void ovSoundHardwareFinishMaintenance() { ovSoundHardwareSendBatch(); }

int ovSoundHardwareAddToBatch(int list, int func, int entry, uint32_t value) {
  if (list < 0 || list >= kSoundBatchLists) return -1;
  _BatchList& b = g_hw.Batch[list];
  for (uint32_t i = 0; i < b.count; ++i) {
    _BatchCommand& c = b.commands[i];
    if (c.func == func && c.entry == entry) {
      // The new value goes into the old record, which keeps its place in the list.
      if (func != kFuncSetSwitch) {
        c.value = value;
        return 0;
      }
      // Only voices new to the mask need their settings moved: 0x1 joined by 0x3 gives 0x2.
      const uint32_t joining = value & ~c.value & kAllVoices;
      c.value |= value;
      uint32_t at = i;
      if ((entry & ~1) == kEntryKeyOn)
        for (int v = 0; v < 24; ++v)
          if (joining & (1u << v)) at = hoistVoiceSettings(b, at, v, entry & 1);
      return 0;
    }
  }
  // Checked after the search, so a full list still accepts new values for entries it already
  // holds.
  if (b.count >= kSoundBatchRecords) return -1;
  b.commands[b.count++] = {static_cast<uint16_t>(func), static_cast<uint16_t>(entry), value};
  return 0;
}

int ovSoundHardwareSendBatch() {
  for (int list = 0; list < kSoundBatchLists; ++list) {
    _BatchList& b = g_hw.Batch[list];
    if (b.count == 0) continue;
    FlushCache(0);
    // Both lists go through the same buffer on the I/O processor, one after the other. A failure
    // in list 0 returns before list 1, so the rear copies wait as well.
    if (sceSdTransToIOP(b.commands, g_hw.BatchOnIOP, b.count * sizeof(_BatchCommand), 1) < 0) return -1;
    FlushCache(0);
    // A refused execution leaves the records for the next frame, as a failed copy does.
    if (sceSdRemote(1, kSdRequestProcessBatch, g_hw.BatchOnIOP, 0, b.count) == -1) return -1;
    // Bits are added rather than assigned, because earlier ones may still be waiting for a
    // successful end-flag read.
    if (list == 0) g_hw.keyOnUnconfirmed |= keyOnMask(b);
    b.count = 0;
  }
  return 0;
}

bool ovSoundHardwareReleaseChannel(int channel) {
  if (channel < 0 || channel >= kSoundInstanceCount) return false;
  const uint32_t bit = 1u << channel;
  withdrawKeyOn(g_hw.Batch[0], kEntryKeyOn, bit);
  withdrawKeyOn(g_hw.Batch[1], kEntryKeyOn | 1, bit);
  const bool sent = (g_hw.keyOnUnconfirmed & bit) != 0;
  // Cleared so that the old sound's end flag cannot finish the next instance made on this voice.
  g_hw.keyOnUnconfirmed &= ~bit;
  return sent;
}

void ovSoundHardwareShutdown() {
  if (g_hw.BatchOnIOP != 0) sceSifFreeIopHeap(g_hw.BatchOnIOP);
  // Also clears soundHardwareInitialized, which lets ovSoundHardwareInit run again.
  std::memset(static_cast<void*>(&g_hw), 0, sizeof g_hw);
}
