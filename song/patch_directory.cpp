/*
 * Reads a directory of patches into a PatchSet, adds library patches to such a set and turns it
 * into a tune's blocks. The vectors programs, present and names run in parallel: make_room grows
 * them together, and present marks a slot once its patch has been read. load_patch_directory fills
 * a set of its own and hands it over on success, while add_library_patch works on the caller's
 * set. put_patch_set belongs after both, when the set is complete.
 */
#include "song/patch_directory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/process.h"
#include "song/patch_pitch.h"
#include "song/text_lines.h"

namespace fs = std::filesystem;

// The caller has checked the word "speech"; the number and the text are tokens 1 and 2. emplace
// does not overwrite, so a repeated number is noticed instead of replacing the first text.
uint32_t read_speech_line(const TextLine& line, std::map<uint32_t, std::string>& texts) {
    const uint32_t index = static_cast<uint32_t>(parse_integer(line, 1, 0, 255, "a speech text number"));
    const std::string text = unquote(line, 2);
    if (line.tokens.size() > 3) line.expected("the end of the line", 3);
    if (!texts.emplace(index, text).second) line.fail("speech text " + std::to_string(index) + " is set twice");
    return index;
}

namespace {

// Texts read before a bad line stay in the set; load_patch_directory drops the whole set on
// failure.
bool read_speech_file(const std::string& path, PatchSet& set, std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    try {
        for (const TextLine& line : split_lines(text, path)) {
            if (line.tokens[0] != "speech") line.expected("'speech N \"TEXT\"'", 0);
            read_speech_line(line, set.speech);
        }
    } catch (const TextError& e) {
        error = e.what();
        return false;
    }
    return true;
}

// The path joins set.files only after the text has parsed. A pitch warning is collected and does
// not fail the load.
bool read_patch_file(const std::string& path, PatchData& patch, PatchSet& set, std::string& error,
                     const UnitContext& units) {
    std::string text;
    if (!read_text_file(path, text, error) || !parse_patch_text(text, path, patch, error, units)) return false;
    const std::string warning = written_pitch_warning(patch, units.sample_rate);
    if (!warning.empty()) set.warnings.push_back(path + ": " + warning);
    set.files.push_back(path);
    return true;
}

// Slots skipped over hold the default patch and stay absent: program 5 in an empty set makes slots
// 0 to 5, none of them present. The caller sets present and the name after a successful read.
void make_room(PatchSet& set, size_t program) {
    if (set.programs.size() > program) return;
    set.programs.resize(program + 1, default_patch());
    set.present.resize(program + 1, false);
    set.names.resize(program + 1);
}

}  // namespace

bool load_patch_directory(const std::string& directory, PatchSet& out, std::string& error, const UnitContext& units) {
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        error = directory + ": expected a patch directory";
        return false;
    }
    PatchSet set;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) files.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same file list and the same first error on
    // each run.
    std::sort(files.begin(), files.end());
    // Leading zeros are allowed, so "7-lead.patch" and "007-bass.patch" both mean program 7 and
    // collide below.
    static const std::regex patch_name(R"(([0-9]{1,3})-([A-Za-z0-9_]+)\.patch)");
    std::string globals_file;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        if (file.extension() == ".globals") {
            if (!globals_file.empty()) {
                error = directory + ": two global parameter files, " + globals_file + " and " + name;
                return false;
            }
            globals_file = name;
            std::string text;
            if (!read_text_file(file.string(), text, error) ||
                !parse_global_text(text, file.string(), set.globals, error, units))
                return false;
            set.files.push_back(file.string());
            continue;
        }
        if (name == "speech.txt") {
            if (!read_speech_file(file.string(), set, error)) return false;
            set.files.push_back(file.string());
            continue;
        }
        // Files of other kinds are ignored, but a .patch file with a wrong name is an error.
        if (file.extension() != ".patch") continue;
        // m points into name, so name must be a variable that outlives it. Three digits at most
        // keep std::stoi within range.
        std::smatch m;
        if (!std::regex_match(name, m, patch_name) || std::stoi(m[1]) > 127) {
            error = file.string() + ": expected a file name '<program 0 to 127>-<name>.patch'";
            return false;
        }
        const size_t program = std::stoul(m[1]);
        make_room(set, program);
        if (set.present[program]) {
            error = directory + ": two patches for program " + std::to_string(program) + ", " + set.names[program] +
                    " and " + m[2].str();
            return false;
        }
        // A name must stand for one program. This program's own slot is not yet present, so it is
        // not compared with itself.
        for (size_t p = 0; p < set.names.size(); ++p)
            if (set.present[p] && set.names[p] == m[2].str()) {
                error = directory + ": two programs named " + m[2].str();
                return false;
            }
        if (!read_patch_file(file.string(), set.programs[program], set, error, units)) return false;
        set.present[program] = true;
        set.names[program] = m[2];
    }
    // build_patch_block also relies on this: it points absent programs at the place of program 0's
    // patch.
    if (set.present.empty() || !set.present[0]) {
        error = directory + ": expected a patch for program 0 (0-<name>.patch): every channel starts on it";
        return false;
    }
    set.files.push_back(directory);  // a file added or removed changes the directory
    // out changes only here, so a failed load leaves the caller's earlier set as it was.
    out = std::move(set);
    return true;
}

std::vector<std::string> patch_library_candidates() {
    std::vector<std::string> places;
    const char* env = std::getenv("DRIFTWANE_PATCHES");
    if (env && *env) return {env};  // the user's choice alone: a wrong folder is reported, not passed over
    const std::string program = platform::own_program_path();
    if (!program.empty()) {
        // A program at /opt/x/bin/tool gives /opt/x/share/driftwane/patches, then
        // /opt/x/bin/patches.
        const fs::path bin = fs::path(program).parent_path();
        places.push_back((bin.parent_path() / "share" / "driftwane" / "patches").string());
        places.push_back((bin / "patches").string());  // the Windows folder: the library beside the programs
    }
    if (*DRIFTWANE_PATCH_LIBRARY_DIR) places.push_back(DRIFTWANE_PATCH_LIBRARY_DIR);
    return places;
}

// With ec, a place that cannot be examined counts as no folder and the search goes on.
std::string patch_library_directory() {
    std::error_code ec;
    for (const std::string& place : patch_library_candidates())
        if (fs::is_directory(place, ec)) return place;
    return {};
}

std::string missing_patch_library_error() {
    std::string places;
    for (const std::string& place : patch_library_candidates()) places += (places.empty() ? "" : ", ") + place;
    return "no starter patch library: looked in " + places + " (set DRIFTWANE_PATCHES to its folder)";
}

int add_library_patch(PatchSet& set, const std::string& name, std::string& error, const UnitContext& units) {
    // Only letters, digits and underscores pass, so a name with a slash or a dot is refused before
    // its path is looked up.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    const std::string library = patch_library_directory();
    if (library.empty()) {
        error = missing_patch_library_error();  // said as it is, not as an unknown name
        return -1;
    }
    const std::string path = library + "/" + name + ".patch";
    std::error_code ec;
    if (!plain || !fs::is_regular_file(path, ec)) {
        error = "no patch named " + name + " in the patch directory or the library " + library;
        return -1;
    }
    // The first gap is taken: with programs 0 and 2 present this gives 1. Without a gap it is
    // present.size(), which reaches 128 when all are taken.
    size_t program = 0;
    while (program < set.present.size() && set.present[program]) ++program;
    if (program > 127) {
        error = "every program 0 to 127 is taken; the library patch " + name + " has no room";
        return -1;
    }
    make_room(set, program);
    // On failure the new slot stays absent and keeps its default patch, so the next call can take
    // it again.
    if (!read_patch_file(path, set.programs[program], set, error, units)) return -1;
    set.present[program] = true;
    set.names[program] = name;
    return static_cast<int>(program);
}

void put_patch_set(const PatchSet& set, TuneData& tune) {
    tune.patches = build_patch_block(set.programs, set.present);
    tune.globals = globals_to_bytes(set.globals);
    tune.program_names = set.names;
    // Without texts in the set, speech already in the tune is kept.
    if (!set.speech.empty()) tune.speech = make_numbered_speech_block(set.speech);
}

std::vector<uint8_t> make_numbered_speech_block(const std::map<uint32_t, std::string>& texts) {
    if (texts.empty()) return {};
    // The map is ordered, so its last key is the highest number: texts 0 and 3 make four entries,
    // with 1 and 2 blank. An empty map has no last key, hence the return above.
    std::vector<std::string> list(texts.rbegin()->first + 1, " ");
    for (const auto& [index, text] : texts) list[index] = text;
    return make_speech_block(list);
}
