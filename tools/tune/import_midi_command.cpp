/*
 * Turns a MIDI file into a tune image, with the sounds taken from a patch directory or from a
 * compiled bank. Both sources are loaded before the conversion, the selected programs are checked
 * against them, and then the sounds are put into the tune and the image is encoded. Writing the
 * image is the last step that can fail, so an error before it leaves the output untouched.
 */
#include "tools/tune/command_support.h"

#include <filesystem>

#include "platform/safe_file.h"
#include "song/bank.h"
#include "song/midi_file.h"
#include "song/patch_directory.h"
#include "song/text_lines.h"
#include "song/tune_image.h"

namespace tune_cli {

int import_midi_command(const Arguments& a, std::string& out, std::string& err) {
    const Command& c = command("import-midi");
    const std::string& source = a.positional[0];
    MidiImportOptions options;
    if (a.has("--speech-channel")) {
        const std::string& s = a.options.at("--speech-channel");
        // Channels are counted from 1 on the command line and from 0 inside: "10" becomes 9, and
        // "none" becomes -1.
        if (s == "none") options.speech_channel = -1;
        else if (is_integer(s) && std::stoll(s) >= 1 && std::stoll(s) <= 16) options.speech_channel = static_cast<int>(std::stoll(s)) - 1;
        else return usage_error(err, c, "--speech-channel takes a channel 1 to 16 or none");
    }
    std::vector<uint8_t> midi, image;
    std::string error;
    PatchSet patches;
    // The map is read before the conversion because midi_to_tune receives it within options.
    if (a.has("--program-map") && !read_program_map(a.options.at("--program-map"), options.program_map, error))
        return fail(err, error);
    TuneData tune;
    std::vector<std::string> warnings;
    // The sounds come from a patch directory, or through the bank compiler from a song or an image.
    const std::string& sounds = a.options.at("--patches");
    std::error_code ec;
    // With ec passed in, a path that does not exist gives false instead of an exception, so it
    // goes to compile_bank.
    const bool directory = std::filesystem::is_directory(sounds, ec);
    Bank bank;
    // The || chain stops at the first failure, so error holds the message of the step that failed.
    if (!output_is_new(a, error) || !read_binary_file(source, midi, error) ||
        (directory ? !load_patch_directory(sounds, patches, error) : !compile_bank(sounds, bank, error)))
        return fail(err, error);
    const std::string& target = a.options.at("-o");
    // The files behind the sounds are known only after loading, so this second check covers them
    // and the program map, which are not positional arguments.
    if (!output_differs_from_inputs(target.c_str(), directory ? patches.files : bank.files, error) ||
        (a.has("--program-map") && !output_differs_from_input(target.c_str(), a.options.at("--program-map").c_str(), error)))
        return fail(err, error);
    if (!midi_to_tune(midi, tune, warnings, error, options)) return fail(err, source + ": " + error);
    // Stops at the first selected program without a sound. For a directory the size test has to
    // come before the index, since a program number may lie beyond the present list. The message
    // counts channels from 1, so index 3 is reported as channel 4.
    for (uint32_t ch = 0; ch < tune_channel_count; ++ch)
        for (const TuneEvent& e : tune.channels[ch].lists[tune_list_programs])
            if (directory ? e.a >= patches.present.size() || !patches.present[e.a] : !bank_has_program(bank, e.a))
                return fail(err, source + ": channel " + std::to_string(ch + 1) + " selects program " +
                                     std::to_string(e.a) + " at tick " + std::to_string(e.tick) +
                                     ", which has no patch in " + sounds + " (--program-map FILE maps programs)");
    if (directory) {
        put_patch_set(patches, tune);
    } else {
        put_bank(bank, tune);
        // The names are stored in the tune so that extract can name its patch files after them.
        tune.program_names = bank.names;
    }
    if (!encode_tune_image(tune, image, error)) return fail(err, source + ": " + error);
    if (!write_file_atomically(target, image.data(), image.size(), error)) return fail(err, error);
    // Warnings are added only once the image is written, so a failed run reports just its error.
    warn(err, warnings, source + ": ");
    warn(err, patches.warnings);
    out = target + ": " + std::to_string(image.size()) + " bytes\n";
    return 0;
}

}  // namespace tune_cli
