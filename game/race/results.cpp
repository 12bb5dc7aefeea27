/*
 * Turns the state of a race into a tab-separated text block and appends it to a file.
 * writeRaceResults asks raceResultsText for the block, which takes the racers in race order,
 * prints one line each with the gap to the first, adds racer 0's awards and the results held in
 * the options, and ends with a checksum. The checksum comes from raceStateCrc, which hashes the
 * raw motion values of the bikes. Racer data is read from the race's static members, so the bikes
 * must still exist when these functions run.
 */
#include "game/race/results.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/bike/phys_bike.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "physics/dynamics/rigid_body.h"

namespace {

constexpr float kNotFinished = 1.0e8f;  // CStats' finish and fastest lap time until set

// Entry n is byte n after eight shift steps with the reflected CRC-32 polynomial: 128 shifts down
// to 1 in seven steps, and the eighth gives 0xEDB88320. The table is built on first use and then
// reused.
const std::array<uint32_t, 256>& crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Starts from all ones and inverts at the end, so no data gives 0. value leaves the running state
// alone, so more may be added after it.
class Crc32 {
 public:
  void add(const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) crc_ = crcTable()[(crc_ ^ p[i]) & 0xffu] ^ (crc_ >> 8);
  }
  // Hashes the bits of the float, not its printed value: 0.0 and -0.0 give different checksums.
  void add(float v) { add(&v, sizeof v); }
  uint32_t value() const { return crc_ ^ 0xffffffffu; }

 private:
  uint32_t crc_ = 0xffffffffu;
};

// Fixed three decimals; a value that rounds to zero prints as 0.000, never -0.000.
std::string fixed(float v) {
  // The longest finite float needs a sign, 39 digits, a point, three decimals and the terminator,
  // 45 characters in all.
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
  if (std::strcmp(text, "-0.000") == 0) return "0.000";
  return text;
}

const char* trackName(TrackType t) {
  switch (t) {
    case TRACKTYPE_BAJA:
      return "baja";
    case TRACKTYPE_INDOOR:
      return "indoor";
    case TRACKTYPE_OUTDOOR:
      return "outdoor";
    case TRACKTYPE_FREESTYLE:
      return "freestyle";
  }
  return "unknown";
}

// Text from a fixed-size field: up to its terminator or its end; tabs and
// line ends become spaces so the line keeps its columns; empty is "-".
std::string field(const char* text, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    const char c = text[i];
    out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  return out.empty() ? "-" : out;
}

// Caps the count at 8 so that the loops over CQmGame::bike stay within the first eight entries.
uint32_t racerCount() { return CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8; }

// The racer indices in race order: CStats::racePositions first, then any
// racer the order does not hold, by index.
std::vector<uint32_t> raceOrder() {
  const uint32_t n = racerCount();
  std::vector<uint32_t> order;
  // Marks racers already placed, so one named twice by the standings appears once. With four
  // racers and standings of 2 and 0, the order is 2, 0, 1, 3; an index without a bike is left out.
  std::vector<bool> listed(n, false);
  const int32_t positions = CStats::racerCount < kMaxRacers ? CStats::racerCount : kMaxRacers;
  for (int32_t p = 0; p < positions; ++p) {
    const CStats* stats = CStats::racePositions[p];
    for (uint32_t i = 0; stats != nullptr && i < n; ++i) {
      // Standings point at the statistics inside each bike, so the address identifies the racer.
      if (!listed[i] && CQmGame::bike[i] != nullptr && &CQmGame::bike[i]->bikeStats == stats) {
        listed[i] = true;
        order.push_back(i);
        break;
      }
    }
  }
  for (uint32_t i = 0; i < n; ++i)
    if (!listed[i] && CQmGame::bike[i] != nullptr) order.push_back(i);
  return order;
}

// The racer's time: its finish time, or its race time while unfinished.
float racerTime(const PhysBike& bike) {
  const CStats& s = bike.bikeStats;
  return s.finishTime < kNotFinished ? s.finishTime : s.raceTime;
}

std::string racerLine(uint32_t rank, uint32_t index, const PhysBike& bike, float winnerTime) {
  const CStats& s = bike.bikeStats;
  const float time = racerTime(bike);
  std::string laps;
  // Clamped to between 0 and kMaxLaps, which bounds the entries read from lapTimes.
  const int32_t counted = s.currentLapCount < 0 ? 0 : (s.currentLapCount < kMaxLaps ? s.currentLapCount : kMaxLaps);
  for (int32_t k = 0; k < counted; ++k) laps += (k > 0 ? "," : "") + fixed(s.lapTimes[k]);
  if (laps.empty()) laps = "-";
  // The gap is measured from the first in race order: 92.5 s against 90.25 s prints 2.250. It can
  // be negative, when an unfinished racer's race time is shorter.
  std::string line = "racer\t" + std::to_string(rank) + "\t" + std::to_string(index) + "\t" +
                     field(bike.playerName, sizeof bike.playerName) + "\t" + fixed(time) + "\t" +
                     fixed(time - winnerTime) + "\t" + std::to_string(bike.curLap) + "\t" + laps + "\t" +
                     (s.fastestLapTime < kNotFinished ? fixed(s.fastestLapTime) : "-") + "\t" +
                     std::to_string(s.stuntScore) + "\t" + std::to_string(s.crashCount) + "\t" +
                     (s.holeShot == 1 ? "1" : "0") + "\t" + fixed(bike.curWayTime) + "\t" +
                     std::to_string(s.numStuntsPerformed) + "\n";
  return line;
}

std::string awardsLine(const PhysBike& bike) {
  const CStats& s = bike.bikeStats;
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08x", bike.trackBonus.awardRecieved);
  return std::string("awards\ttrackBonusBits\t") + bits + "\tallTrackBonuses\t" +
         std::to_string(bike.trackBonus.allAwardsRecieved) + "\tlastTrackBonus\t" +
         std::to_string(bike.trackBonus.currentBonusAwarded) + "\tholeShot\t" + (s.holeShot == 1 ? "1" : "0") +
         "\tpickups\t" + std::to_string(s.pickupsFound) + "\ttargetJump\t" +
         std::to_string(static_cast<int>(s.targetJumpCompleted)) + "\tstuntAdvantageLevel\t" +
         std::to_string(s.stuntAdvantageLevel) + "\tnitros\t" + std::to_string(bike.nitrosAvailable) + "\n";
}

void addVector(Crc32& crc, const Phys::Vector3& v) {
  crc.add(v.x);
  crc.add(v.y);
  crc.add(v.z);
}

}  // namespace

uint32_t raceStateCrc() {
  Crc32 crc;
  for (uint32_t i = 0; i < racerCount(); ++i) {
    const PhysBike* bike = CQmGame::bike[i];
    if (bike == nullptr) continue;
    // Both branches feed 13 floats in the same order: position, rotation, linear velocity, angular
    // velocity. Reordering them would change the checksum of an unchanged race.
    if (const Phys::RigidBody* body = bike->chassis) {
      addVector(crc, body->m_position);
      crc.add(body->m_rotation.m_real);
      addVector(crc, body->m_rotation.m_imag);
      addVector(crc, body->m_linearVelocity);
      addVector(crc, body->m_angularVelocity);
    } else {
      // A bike without its chassis body: the model object's copy of the same state.
      const qmQuaternion& q = bike->qOrientation;
      for (float v : {bike->position.x, bike->position.y, bike->position.z, q.S, q.Axis.x, q.Axis.y, q.Axis.z,
                      bike->linearVelocity.x, bike->linearVelocity.y, bike->linearVelocity.z, bike->angularVelocity.x,
                      bike->angularVelocity.y, bike->angularVelocity.z})
        crc.add(v);
    }
  }
  return crc.value();
}

std::string raceResultsText(const CGameOptions& options, uint32_t result) {
  std::string out = "race\n";
  out += "world\t" + field(options.WorldFile, sizeof options.WorldFile) + "\n";
  out += std::string("type\t") + trackName(options.trackType) + "\n";
  out += "length\t" + std::to_string(options.duration) + (options.timeOrLap == 0 ? "\tseconds\n" : "\tlaps\n");
  out += "racers\t" + std::to_string(racerCount()) + "\n";
  out += "gameEndState\t" + std::to_string(static_cast<int>(options.gameEndState)) + "\n";
  out += "Framecounter\t" + std::to_string(Framecounter) + "\n";
  out += "globalTime\t" + fixed(globalTime) + "\n";

  const std::vector<uint32_t> order = raceOrder();
  // The first in order is the reference for the gaps; with no bikes it is 0 and no racer line
  // follows.
  const float winnerTime = order.empty() ? 0.0f : racerTime(*CQmGame::bike[order.front()]);
  uint32_t rank = 1;
  for (uint32_t i : order) out += racerLine(rank++, i, *CQmGame::bike[i], winnerTime);
  if (racerCount() > 0 && CQmGame::bike[0] != nullptr) out += awardsLine(*CQmGame::bike[0]);

  // How the race ended: the frame's result, then what the race end wrote into the options.
  out += "updateGame\t" + std::to_string(result) + "\n";
  out += "places";
  for (const _SeriesInfo& s : options.sInfo) out += "\t" + std::to_string(s.riderPos);
  out += "\ntrackBonusAwardsFinished";
  for (int32_t won : options.trackBonusAwardsFinished) out += "\t" + std::to_string(won);
  out += "\n";

  char state[16];
  std::snprintf(state, sizeof state, "%08x", raceStateCrc());
  out += std::string("state\t") + state + "\n";
  return out;
}

bool writeRaceResults(const char* path, const CGameOptions& options, uint32_t result) {
  if (path == nullptr || path[0] == '\0') return false;
  const std::string text = raceResultsText(options, result);
  // Append mode keeps the blocks of earlier races, and binary mode keeps the line ends as written.
  std::FILE* file = std::fopen(path, "ab");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The close runs even after a short write, and its result counts because buffered data may fail
  // only when flushed there.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}
