// The song text format: settings (ticks per beat, tempo, time signature, rows per beat, the patch
// directory, speech texts), channel start settings, patterns of rows for one channel each (notes with
// velocity and optional length, note-offs, controllers, pitch bend, program changes) and an
// arrangement that places patterns at bars. Compiled into a TuneData and from there into an image.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/tune/patch_text.h"
#include "tools/tune/tune_data.h"

// The programs found in a patch directory: files named "<program>-<name>.patch" (program 0 to 127)
// and at most one "*.globals" file; a file "speech.txt" may hold speech texts as 'speech N "TEXT"' lines.
struct PatchSet {
    std::vector<PatchData> programs;  // indexed by program number, up to the highest one found
    std::vector<bool> present;
    std::vector<std::string> names;   // "" where absent
    GlobalData globals = default_globals();
    std::map<uint32_t, std::string> speech;  // text number -> phoneme text
};

bool load_patch_directory(const std::string& directory, PatchSet& out, std::string& error);
// The patch block, global block and (if the set has texts) speech block of a patch set in a tune.
void put_patch_set(const PatchSet& set, TuneData& tune);
// A speech block for numbered texts; numbers left out below the highest are a blank.
std::vector<uint8_t> make_numbered_speech_block(const std::map<uint32_t, std::string>& texts);

// Compiles a song text (`path` names it in errors and anchors its relative paths).
bool compile_song_text(const std::string& text, const std::string& path, TuneData& tune, std::string& error);
// Reads and compiles the song file, encodes the image and has the tune player accept it.
bool build_song_file(const std::string& path, std::vector<uint8_t>& image, std::string& error);

// Note names: "C4" is key 60, "C-1" key 0, "G9" key 127; sharps "C#4", flats "Db4".
int parse_note_name(const std::string& token);  // -1 when not a note name
std::string note_name(int key);
