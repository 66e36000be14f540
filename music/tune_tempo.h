// The tempo map of an opened tune in seconds: where each tempo starts and how long its beat is,
// as the player times its events (a tune without tempo events plays at 500,000 us per beat).
#pragma once

#include <vector>

#include "music/tune_player.h"

struct TuneTempo {
    double seconds;
    double seconds_per_beat;
};

// Empty when the player has no tune open.
std::vector<TuneTempo> tune_tempo_map(const TunePlayer& player);
