// The card's check record: a CRC-32 and a size for every file the card wrote,
// kept in ".checks" at the root of the card folder (docs/formats.md), so that
// a file whose bytes changed on the host after the card wrote it reads as a
// damaged page, as a console card's error-correcting codes would report it.
//
// This file only turns the record into text and back and answers whether some
// bytes pass; card_folder.cpp reads and writes it. A file may have two
// accepted checks while its commit is in flight (the old bytes and the new),
// so a program stopped between the rename and the record's update still reads
// either. A file without a check (a card made before the record existed)
// passes; a record that does not read back whole is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kernel/host_allocator.h"

constexpr char kCardChecksName[] = ".checks";

struct CardCheck {
  HostString path;  // card path from the root, "/DIR/NAME"
  uint32_t crc;
  int64_t size;
};
using CardCheckList = std::vector<CardCheck, HostAllocator<CardCheck>>;

// CRC-32 (the reflected 0xEDB88320 polynomial, initial and final value 0xFFFFFFFF).
uint32_t cardCrc32(const uint8_t* data, size_t size);

// Reads the record's text; false when it is damaged (`out` then undefined).
bool cardParseChecks(const HostString& text, CardCheckList* out);
HostString cardFormatChecks(const CardCheckList& checks);

// Whether `data` passes the checks listed for `path` (true when none is listed).
bool cardChecksPass(const CardCheckList& checks, const HostString& path, const uint8_t* data, size_t size);
// The checks of `path` replaced by `check` alone; with `keepOld` added beside the old ones.
void cardSetCheck(CardCheckList* checks, const CardCheck& check, bool keepOld);
void cardDropChecks(CardCheckList* checks, const HostString& path);
