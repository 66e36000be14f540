/*
 * Prints tables of patches as text. Without an argument the library alone is listed. With a song,
 * its patch files are first sorted into slots by program number and then joined with the song's
 * program names, so that a program with no file of its own is looked up in the library by name.
 * The library patches whose names the song does not use follow at the end.
 */
#include <cstdio>
#include <filesystem>

#include "song/patch_directory.h"
#include "song/patch_names.h"
#include "song/tune_source.h"
#include "tools/tune/command_support.h"

namespace tune_cli {

namespace {

// The description is appended outside the buffer, so its length is free; the two padded columns
// share 63 characters.
std::string row(const std::string& left, const std::string& name, const std::string& description) {
    char text[64];
    std::snprintf(text, sizeof text, "  %-5s%-13s", left.c_str(), name.c_str());
    return text + description + "\n";
}

}  // namespace

// The starter library's patches with their descriptions and, for a song, the programs it plays: from
// its patch directory or taken from the library by name.
int patches_command(const Arguments& a, std::string& out, std::string& err) {
    namespace fs = std::filesystem;
    const std::vector<NamedPatch> library = library_patches();
    if (a.positional.empty()) {
        out = "the starter library (" + patch_library_directory() + "), for program=NAME in any song:\n";
        for (const NamedPatch& p : library) out += row("", p.name, p.description);
        return 0;
    }
    TuneSource source;
    std::string error;
    if (!load_tune_source(a.positional[0], source, error)) return fail(err, error);
    std::vector<std::string> files(128);
    for (const std::string& f : source.files) {
        const fs::path path(f);
        const std::string stem = path.stem().string();
        // The digits before the first dash give the program: 12-bass.patch fills slot 12. Files
        // with another extension or without such a dash are passed over.
        const size_t dash = stem.find('-');
        if (path.extension() != ".patch" || dash == 0 || dash == std::string::npos) continue;
        const unsigned long program = std::strtoul(stem.substr(0, dash).c_str(), nullptr, 10);
        if (program < files.size()) files[program] = f;
    }
    out = a.positional[0] + ": its programs\n";
    const auto& names = source.tune.program_names;
    for (size_t p = 0; p < names.size(); ++p) {
        if (names[p].empty() && files[p].empty()) continue;
        const bool from_library = files[p].empty();
        std::string description = from_library ? "" : patch_description(files[p]);
        for (const NamedPatch& l : library)
            if (from_library && l.name == names[p]) description = l.description;
        out += row(std::to_string(p), names[p], description + (from_library ? "  [library]" : "  [" + fs::path(files[p]).filename().string() + "]"));
    }
    out += "the starter library adds, by name:\n";
    for (const NamedPatch& l : library) {
        bool used = false;
        for (const std::string& n : names) used = used || n == l.name;
        if (!used) out += row("", l.name, l.description);
    }
    return 0;
}

}  // namespace tune_cli
