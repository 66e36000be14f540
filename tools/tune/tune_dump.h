// The table driftwane-tune dump prints for an image: header, tempo map, length in ticks, bars and
// player samples, per-channel counts with the programs set in order, the patch list, the global
// parameters and the speech texts.
#pragma once

#include <string>

#include "tools/tune/tune_data.h"

std::string dump_tune(const TuneData& tune, size_t image_bytes);
