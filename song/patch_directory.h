// A song's patch directory: files named "<program>-<name>.patch" (program 0 to 127), at most one
// "*.globals" file and an optional "speech.txt" of 'speech N "TEXT"' lines; and the starter library,
// whose patches ("kick.patch") any song may select by name and which take the lowest free program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "song/patch_text.h"
#include "song/patch_units.h"
#include "song/tune_data.h"

struct PatchSet {
    std::vector<PatchData> programs;  // indexed by program number, up to the highest one found
    std::vector<bool> present;
    std::vector<std::string> names;   // "" where absent
    GlobalData globals = default_globals();
    std::map<uint32_t, std::string> speech;  // text number -> phoneme text
    std::vector<std::string> files;          // every file read, for watching
    std::vector<std::string> warnings;       // "file: what" lines
};

bool load_patch_directory(const std::string& directory, PatchSet& out, std::string& error,
                          const UnitContext& units = UnitContext{});

// The places the starter library is looked for: DRIFTWANE_PATCHES alone when it is set; else, in
// order, the installed share/driftwane/patches beside the program's bin/ folder, patches/ beside the
// program itself (the Windows folder) and the source tree this was built from (left out of builds
// that are only installed).
std::vector<std::string> patch_library_candidates();
// The first of those that is a folder, or empty when none is.
std::string patch_library_directory();
// "no starter patch library: looked in A, B, C ..." for when patch_library_directory() is empty.
std::string missing_patch_library_error();
// Adds the library patch `name` under the lowest free program; -1 with `error` when the library has
// no such patch or its text is wrong, or when every program is taken.
int add_library_patch(PatchSet& set, const std::string& name, std::string& error,
                      const UnitContext& units = UnitContext{});

// The patch block, global block, names and (if the set has texts) speech block of a patch set.
void put_patch_set(const PatchSet& set, TuneData& tune);
// A speech block for numbered texts; numbers left out below the highest are a blank.
std::vector<uint8_t> make_numbered_speech_block(const std::map<uint32_t, std::string>& texts);

// 'speech N "TEXT"': stores the text and returns N; a number given twice fails the line.
struct TextLine;
uint32_t read_speech_line(const TextLine& line, std::map<uint32_t, std::string>& texts);
