/*
 * Unpacks a tune image into text files: one for each patch it keeps, one for the globals and, if
 * there are any, one for the speech texts. The ok flag carries the first failed write through the
 * later steps, which are then skipped. Only a complete set is renamed to the target; otherwise the
 * partly filled directory is removed.
 */
#include "tools/tune/command_support.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/safe_file.h"
#include "song/patch_text.h"
#include "song/text_lines.h"

namespace tune_cli {

// Writes the image's patches as "<program>-<name>.patch" (the name the image keeps, or
// "program<N>") and its globals as "main.globals" into a new directory (filled under a temporary
// name and renamed at the end). A table entry that shares an earlier entry's patch is written only
// when the tune selects that program.
int extract_command(const Arguments& a, std::string& out, std::string& err) {
    namespace fs = std::filesystem;
    std::vector<uint8_t> image;
    TuneData tune;
    std::string error;
    if (!read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    const std::string target = a.options.at("-o");
    std::error_code ec;
    if (fs::exists(target, ec)) return fail(err, target + ": exists already; extract writes a new directory");
    const std::string temporary = target + ".partial";
    // Clears what an interrupted run may have left, since create_directory returns false for a
    // directory that already exists.
    fs::remove_all(temporary, ec);
    if (!fs::create_directory(temporary, ec)) return fail(err, target + ": cannot create: " + ec.message());
    // Program 0 counts as selected even when no program event names it.
    std::set<uint32_t> selected = {0};
    for (const TuneChannelEvents& channel : tune.channels)
        for (const TuneEvent& e : channel.lists[tune_list_programs]) selected.insert(e.a);
    std::set<uint32_t> offsets;
    std::set<std::string> names;
    size_t written = 0;
    bool ok = true;
    // The count bounds the offset table at the start of the block, which has four bytes for each
    // program.
    const uint32_t programs = patch_block_program_count(tune.patches.data(), tune.patches.size());
    for (uint32_t p = 0; p < programs && ok; ++p) {
        const uint8_t* e = tune.patches.data() + 4 * p;
        // The offset is stored low byte first: 16, 1, 0, 0 gives 16 + 256 = 272. The top byte is
        // widened before the shift because 128 or more shifted by 24 does not fit a signed int.
        const uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
        PatchData patch;
        // An entry that yields no patch is passed over before its offset is noted, so it does not
        // count as the earlier owner of a shared patch.
        if (!patch_from_block(tune.patches.data(), tune.patches.size(), p, patch)) continue;
        // The insert runs for each decoded entry and fails when the offset was seen before. If
        // programs 2 and 5 share an offset, 5 is written only when a program event selects it.
        if (!offsets.insert(offset).second && !selected.count(p)) continue;
        // The image may hold fewer names than programs; the rest start out empty and get the
        // fallback name.
        std::string name = p < tune.program_names.size() ? tune.program_names[p] : "";
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
        });
        // A name with other characters than letters, digits and "_", or one already used, is
        // replaced. The file name also starts with the program number, so no two patches meet in
        // one file.
        if (!plain || !names.insert(name).second) name = "program" + std::to_string(p);
        const std::string text = "# program " + std::to_string(p) + " of " + a.positional[0] + "\n" + patch_to_text(patch);
        ok = write_file_atomically(temporary + "/" + std::to_string(p) + "-" + name + ".patch", text.data(), text.size(), error);
        ++written;
    }
    GlobalData globals;
    // Globals that the image does not hold are written as 0.
    for (int i = 0; i < global_param_count; ++i)
        globals.params[i] = static_cast<size_t>(i) < tune.globals.size() ? tune.globals[i] : 0;
    const std::string text = "# the global parameters of " + a.positional[0] + "\n" + global_to_text(globals);
    ok = ok && write_file_atomically(temporary + "/main.globals", text.data(), text.size(), error);
    std::vector<std::string> texts;
    if (ok && !tune.speech.empty() && read_speech_block(tune.speech, texts) && !texts.empty()) {
        std::string speech;
        // A text of a single blank is left out, but the others keep their index, so the numbers in
        // speech.txt may have gaps.
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] != " ") speech += "speech " + std::to_string(i) + " " + quote(texts[i]) + "\n";
        ok = write_file_atomically(temporary + "/speech.txt", speech.data(), speech.size(), error);
    }
    if (ok) fs::rename(temporary, target, ec);
    if (!ok || ec) {
        fs::remove_all(temporary, ec);
        // A failed write has filled error; a failed rename leaves it empty and gets the general
        // message.
        return fail(err, error.empty() ? target + ": cannot write" : error);
    }
    out = target + ": " + std::to_string(written) + " patches and main.globals" + (texts.empty() ? "" : " and speech.txt") + "\n";
    return 0;
}

}  // namespace tune_cli
