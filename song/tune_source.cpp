/*
 * Loads a path by trying it as a tune image first and compiling it as a song otherwise; `out` is
 * assigned on success alone.
 */
#include "song/tune_source.h"

#include "song/song_text.h"
#include "song/text_lines.h"
#include "song/tune_image.h"

bool load_tune_source(const std::string& path, TuneSource& out, std::string& error) {
    TuneSource source;
    if (!read_binary_file(path, source.image, error)) return false;
    std::string ignored;
    // The reason for a refusal is dropped, since the file then gets its second chance as a song.
    if (decode_tune_image(source.image.data(), source.image.size(), source.tune, ignored) &&
        tune_player_accepts(source.image, ignored)) {
        source.files = {path};
        out = std::move(source);
        return true;
    }
    SongBuild build;
    if (!build_song_file(path, source.image, error, &build)) return false;
    source.tune = std::move(build.tune);
    source.files = std::move(build.files);
    source.warnings = std::move(build.warnings);
    source.is_song = true;
    out = std::move(source);
    return true;
}
