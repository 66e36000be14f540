// The song text format: settings (ticks per beat, tempo and its changes, time signatures, rows per
// beat, the patch directory, speech texts), channel start settings, patterns of rows for one channel
// each (notes with velocity and optional length, note-offs, controllers, pitch bend, program changes)
// and an arrangement that places patterns at bars. Compiled into a TuneData and from there into an image.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "song/note_names.h"
#include "song/patch_directory.h"
#include "song/patch_text.h"
#include "song/tune_data.h"

// What a compile gives besides the tune: warnings ("file:line: what") and every file it read (the
// song, the patch directory and its files), which is what a watcher watches.
struct SongBuild {
    TuneData tune;
    std::vector<std::string> warnings;
    std::vector<std::string> files;
};

// Compiles a song text (`path` names it in errors and anchors its relative paths).
bool compile_song_text(const std::string& text, const std::string& path, SongBuild& build, std::string& error);
bool compile_song_text(const std::string& text, const std::string& path, TuneData& tune, std::string& error);
// Reads and compiles the song file, encodes the image and has the tune player accept it.
bool build_song_file(const std::string& path, std::vector<uint8_t>& image, std::string& error,
                     SongBuild* build = nullptr);
