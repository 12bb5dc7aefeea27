// The master-file container writer (game/model/master_file_layout.h).
//
// Sub-files follow the header (count, entries, label table, zeros to 16)
// one after another from 16-byte boundaries; each entry packs the offset with
// the (-length) mod 16 pad bytes that follow its sub-file, and entry[N] is
// the end of the last one. labelStart[l] is label l's first sub-file; the
// words must not fall nor pass N. The same input gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool masterWriteContainer(const std::vector<std::vector<uint8_t>>& subFiles, const std::vector<uint32_t>& labelStart,
                          std::vector<uint8_t>& out, std::string* error);
