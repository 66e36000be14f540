/*
 * Converts a tune image to a MIDI file in memory and writes it last, so a failed conversion leaves
 * no new output behind.
 */
#include "tools/tune/command_support.h"

#include "song/text_lines.h"
#include "song/midi_file.h"
#include "song/patch_text.h"

namespace tune_cli {

// Track names from the channels' programs, program-name meta events at each program change.
int export_midi_command(const Arguments& a, std::string& out, std::string& err) {
    int format = 1;
    if (a.has("--format")) {
        const std::string& f = a.options.at("--format");
        // A wrong format is a usage error with exit code 2, found before any file is read.
        if (f != "0" && f != "1") return usage_error(err, command("export-midi"), "--format is 0 or 1");
        format = f == "0" ? 0 : 1;
    }
    std::vector<uint8_t> image, midi;
    TuneData tune;
    std::string error;
    // The output check comes first, and the || stops there when -o names the input.
    if (!output_is_new(a, error) || !read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    const std::string& target = a.options.at("-o");
    if (!tune_to_midi(tune, format, midi, error)) return fail(err, a.positional[0] + ": " + error);
    // The speech texts are decoded only to count them for the warning; the export goes ahead
    // either way.
    std::vector<std::string> texts;
    if (!tune.speech.empty() && read_speech_block(tune.speech, texts) && !texts.empty())
        warn(err, {a.positional[0] + ": its " + std::to_string(texts.size()) +
                   " speech texts have no place in a MIDI file; import-midi takes them from the patch folder's speech.txt"});
    if (!write_file_atomically(target, midi.data(), midi.size(), error)) return fail(err, error);
    out = target + ": format " + std::to_string(format) + ", " + std::to_string(midi.size()) + " bytes\n";
    return 0;
}

}  // namespace tune_cli
