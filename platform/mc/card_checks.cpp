/*
 * Turns a list of checks into text and back, and judges a file's bytes against it. The text is a
 * header, one line for each check and a closing line with the CRC-32 of all that precedes it, so
 * cardParseChecks refuses a record that was cut or altered. Formatting and parsing share the two
 * constants and the CRC routine and must change together. The list belongs to the caller, who
 * loads it, edits it with cardSetCheck or cardDropChecks and stores it again.
 */
#include "platform/mc/card_checks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kHeader[] = "qmchecks 1\n";
constexpr char kEnd[] = "end ";

const uint32_t* crcTable() {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  return table;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "<8 hex digits> <decimal size> <path>" with the path starting at '/'.
bool parseLine(const HostString& line, CardCheck* out) {
  // The shortest valid line, "00000000 0 /", has 12 characters, so the fixed indexes below stay
  // inside the line.
  if (line.size() < 12 || line[8] != ' ') return false;
  for (int i = 0; i < 8; ++i)
    if (!isHex(line[i])) return false;
  size_t at = 9;
  int64_t size = 0;
  const size_t digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    // Stops while size * 10 + 9 still fits, so the sum below cannot overflow.
    if (size > (INT64_MAX - 9) / 10) return false;
    size = size * 10 + (line[at++] - '0');
  }
  if (at == digits || at + 2 > line.size() || line[at] != ' ' || line[at + 1] != '/') return false;
  out->crc = static_cast<uint32_t>(std::strtoul(line.substr(0, 8).c_str(), nullptr, 16));
  out->size = size;
  out->path = line.substr(at + 1);
  return true;
}

}  // namespace

uint32_t cardCrc32(const uint8_t* data, size_t size) {
  const uint32_t* table = crcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool cardParseChecks(const HostString& text, CardCheckList* out) {
  out->clear();
  const size_t headerBytes = sizeof kHeader - 1;
  if (text.compare(0, headerBytes, kHeader) != 0) return false;
  size_t at = headerBytes;
  for (;;) {
    const size_t end = text.find('\n', at);
    if (end == HostString::npos) return false;  // every line ends with a newline, the last too
    const HostString line = text.substr(at, end - at);
    // A check line cannot be taken for the closing one, because 'n' is not a hex digit.
    if (line.compare(0, sizeof kEnd - 1, kEnd) == 0) {
      // The closing line checks every byte before it, and nothing may follow it.
      if (end + 1 != text.size() || line.size() != sizeof kEnd - 1 + 8) return false;
      for (size_t i = sizeof kEnd - 1; i < line.size(); ++i)
        if (!isHex(line[i])) return false;
      const uint32_t stored = static_cast<uint32_t>(std::strtoul(line.c_str() + sizeof kEnd - 1, nullptr, 16));
      // The sum covers the header and the check lines up to `at`, the same bytes cardFormatChecks
      // has in `text` when it adds the closing line.
      return stored == cardCrc32(reinterpret_cast<const uint8_t*>(text.data()), at);
    }
    CardCheck check;
    if (!parseLine(line, &check)) return false;
    out->push_back(std::move(check));
    at = end + 1;
  }
}

HostString cardFormatChecks(const CardCheckList& checks) {
  HostString text = kHeader;
  char head[48];
  for (const CardCheck& c : checks) {
    std::snprintf(head, sizeof head, "%08" PRIx32 " %" PRId64 " ", c.crc, c.size);
    text += head;
    text += c.path;
    // The newline ends the entry, so a path must not contain one; cardValidName refuses control
    // characters.
    text += '\n';
  }
  std::snprintf(head, sizeof head, "%s%08" PRIx32 "\n", kEnd,
                cardCrc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  text += head;
  return text;
}

bool cardChecksPass(const CardCheckList& checks, const HostString& path, const uint8_t* data, size_t size) {
  bool listed = false;
  uint32_t crc = 0;
  bool crcKnown = false;
  for (const CardCheck& c : checks) {
    if (c.path != path) continue;
    listed = true;
    // A wrong size already rules this check out, so the bytes are summed only when a size matches,
    // and once at most.
    if (c.size != static_cast<int64_t>(size)) continue;
    if (!crcKnown) {
      crc = cardCrc32(data, size);
      crcKnown = true;
    }
    if (c.crc == crc) return true;
  }
  return !listed;
}

void cardSetCheck(CardCheckList* checks, const CardCheck& check, bool keepOld) {
  if (!keepOld) cardDropChecks(checks, check.path);
  // Committing the same bytes again with `keepOld` leaves one entry, not two.
  for (const CardCheck& c : *checks)
    if (c.path == check.path && c.crc == check.crc && c.size == check.size) return;
  checks->push_back(check);
}

void cardDropChecks(CardCheckList* checks, const HostString& path) {
  // `path` must not refer to an entry of this list, as remove_if moves entries while it still
  // compares with it.
  checks->erase(std::remove_if(checks->begin(), checks->end(), [&](const CardCheck& c) { return c.path == path; }),
                checks->end());
}
