// Turns each channel's events into the lists of a tune: at one tick note-offs before note-ons, the
// channel line before the patterns, earlier placements before later ones; notes still held end at
// the song's end. A channel that gets events but no notes is left out with a warning (a tune image
// keeps no events of a channel without notes), so a part muted by commenting out its placements
// still builds.
#pragma once

#include <string>
#include <vector>

#include "song/song_model.h"
#include "song/tune_data.h"

void build_channel_lists(std::vector<SongEvent> (&events)[tune_channel_count], const int (&first_line)[tune_channel_count],
                         uint32_t end, const std::string& path, TuneData& tune, std::vector<std::string>& warnings);
