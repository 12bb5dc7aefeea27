// The loading screen's bitmaps, graphics files the progress bar draws:
// "frontend\loadscrn\loadscrn.ps2", 512 x 256 at 8 bits, stretched over the
// whole 640 x 448 screen (its text drawn pre-squeezed so it reads upright
// when stretched), with a frame around the bar's rectangle (248, 170) 198 x
// 10; and "frontend\loadscrn\loadbar.ps2", 32 x 16 at 32 bits, an orange
// band squeezed into the filled part of the bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fedata {

bool loadingScreenFile(std::vector<uint8_t>& out, std::string* error);
bool loadingBarFile(std::vector<uint8_t>& out, std::string* error);

}  // namespace fedata
