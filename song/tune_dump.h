// The table driftwane-tune dump prints for an image: header, tempo map, length in ticks, bars and
// player samples, per-channel counts with the programs set in order, the patch list, the global
// parameters and the speech texts.
#pragma once

#include <string>

#include "song/tune_data.h"

std::string dump_tune(const TuneData& tune, size_t image_bytes);

// Every event in the order the player sends it: tick, bar, sample and seconds at 44,100 Hz, channel
// and message ("note A4 110", "off A4", "program 2", "cc7 100", "bend 8192", "tempo 480000").
std::string dump_tune_events(const TuneData& tune);
