/*
 * Renders a tune block by block into a WAV file without a sound device. run_render_audio picks the
 * image and checks paths and validity before any output is opened; render_tune_to_wav then loops
 * over render, convert and write. Both use the one global tune_player and the static buffers, so
 * only one rendering can run at a time.
 */
#include "app/render_audio.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/tune_file.h"
#include "audio/audio_output.h"
#include "audio/wav_file.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "platform/safe_file.h"

namespace {

constexpr uint32_t chunk_samples = audio_ring_samples;  // one ring's worth, as a fill cycle at most
// Interleaved stereo: two values per sample, left and right together counting as one sample.
float mix[2 * chunk_samples];
int16_t pcm[2 * chunk_samples];

void show_progress(uint32_t done, uint32_t total) {
    const int width = 40;
    // The product is taken in 64 bits, since done times the width can exceed 32. Half of total
    // gives 20 of 40 marks and 50%. A total of 0 would divide by zero; the caller shows no
    // progress then.
    const int filled = static_cast<int>(static_cast<uint64_t>(done) * width / total);
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, static_cast<int>(static_cast<uint64_t>(done) * 100 / total));
    std::fflush(stderr);
}

}  // namespace

int render_tune_to_wav(const char* wav_path, const uint8_t* image, uint32_t length, uint32_t samples,
                       bool with_progress) {
    tune_player_set_time_unit(tune_player, 1000);
    if (!tune_player_open(tune_player, image, length, 44100)) {
        std::fprintf(stderr, "driftwane: not a valid tune image\n");
        return 1;
    }
    WavWriter writer;
    // The writer is told the count of single values, two per sample, in 64 bits so that doubling
    // cannot overflow.
    if (!wav_writer_open(writer, wav_path, 2, 44100, 2ull * samples)) {
        std::fprintf(stderr, "driftwane: %s\n", writer.error.c_str());
        tune_player_close(tune_player);
        return 1;
    }
    // The bar redraws its line with a carriage return, which only makes sense on a terminal.
    const bool progress = with_progress && isatty(STDERR_FILENO) == 1 && samples > 0;
    const auto started = std::chrono::steady_clock::now();
    tune_player_play_from(tune_player, 0);
    // No percentage equals this start value, so the first block draws the bar even at 0%.
    uint32_t done = 0, shown = ~0u;
    bool ok = true;
    while (done < samples && ok) {
        // The last block is shorter when samples is not a multiple of chunk_samples, so exactly
        // the requested length is written.
        const uint32_t n = samples - done < chunk_samples ? samples - done : chunk_samples;
        tune_player_render(tune_player, mix, n);
        audio_convert(mix, pcm, 2 * n);
        ok = wav_writer_write(writer, pcm, 2 * static_cast<size_t>(n));
        done += n;
        if (progress && done * 100ull / samples != shown) {
            shown = static_cast<uint32_t>(done * 100ull / samples);
            show_progress(done, samples);
        }
    }
    tune_player_close(tune_player);
    // Closed after a failed write as well; the exit code comes from this call.
    if (!wav_writer_close(writer)) {
        std::fprintf(stderr, "%sdriftwane: %s\n", progress ? "\n" : "", writer.error.c_str());
        return 1;
    }
    if (progress) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double audio_seconds = samples / 44100.0;
        std::fprintf(stderr, "\rwrote %s: %.2f s of audio in %.2f s (%.1fx real time)%*s\n", wav_path, audio_seconds,
                     seconds, seconds > 0 ? audio_seconds / seconds : 0.0, 10, "");
    }
    return 0;
}

int run_render_audio(const char* wav_path, const char* tune_path_or_null) {
    const uint8_t* image = builtin_tune;
    uint32_t length = builtin_tune_size;
    std::string error;
    // Checked before loading and again afterwards, because the full list of files the tune was
    // made from is known only once it has been loaded.
    if (tune_path_or_null && !output_differs_from_input(wav_path, tune_path_or_null, error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return 1;
    }
    if (tune_path_or_null && !load_tune_file(tune_path_or_null, &image, &length)) return 1;
    if (tune_path_or_null && !output_differs_from_inputs(wav_path, tune_file_inputs(), error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return 1;
    }
    if (tune_path_or_null) {
        // A trial opening, so that an invalid image is reported with its file name before the
        // output is touched.
        TunePlayer* probe = &tune_player;
        if (!tune_player_open(*probe, image, length, 44100)) {
            std::fprintf(stderr, "driftwane: %s is not a valid tune image\n", tune_path_or_null);
            return 1;
        }
        tune_player_close(*probe);
    }
    return render_tune_to_wav(wav_path, image, length, render_audio_samples);
}
