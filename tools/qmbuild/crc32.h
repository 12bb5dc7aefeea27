// CRC-32 (the zlib polynomial 0xEDB88320, reflected, initial and final xor all ones).
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t crc32(const void* data, size_t bytes, uint32_t crc = 0);
