/*
 * Builds a song file into a tune image in memory and writes it only after the checks pass. The
 * output is compared with the named song first, then with result.files, which is known only once
 * the build has run.
 */
#include "tools/tune/command_support.h"

#include "platform/safe_file.h"
#include "song/text_lines.h"
#include "song/song_text.h"

namespace tune_cli {

int build_command(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    std::string error;
    SongBuild result;
    const std::string& target = a.options.at("-o");
    if (!output_is_new(a, error)) return fail(err, error);
    if (!build_song_file(a.positional[0], image, error, &result)) return fail(err, error);
    if (!output_differs_from_inputs(target.c_str(), result.files, error)) return fail(err, error);
    warn(err, result.warnings);
    if (!write_file_atomically(target, image.data(), image.size(), error)) return fail(err, error);
    out = target + ": " + std::to_string(image.size()) + " bytes\n";
    return 0;
}

}  // namespace tune_cli
