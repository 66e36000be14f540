// A tune given by its user as a song text or a tune image: loaded, built and checked the same way by
// driftwane-tune play and the production's --tune, with the files that make it up for watching.
#pragma once

#include <string>
#include <vector>

#include "song/tune_data.h"

struct TuneSource {
    std::vector<uint8_t> image;
    TuneData tune;
    std::vector<std::string> files;     // the image, or the song, its patch folder and its files
    std::vector<std::string> warnings;
    bool is_song = false;
};

// A file the tune player accepts as an image is an image; anything else is compiled as a song text.
// Errors are "file:line: message" for a song and "file: message" for an image.
bool load_tune_source(const std::string& path, TuneSource& out, std::string& error);
