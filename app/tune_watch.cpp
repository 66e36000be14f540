#include "app/tune_watch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "audio/audio_output.h"
#include "music/tune_player.h"
#include "studio/player.h"
#include "studio/channel_selection.h"
#include "studio/file_watch.h"
#include "studio/studio_keys.h"
#include "studio/terminal_keys.h"
#include "synth/synth.h"
#include "song/tune_image.h"
#include "song/tune_source.h"
#include "song/tune_timing.h"

namespace {

// A built version: its image (which the player reads in place), its bars and its event samples.
struct Version {
    StudioVersion timing;
    std::vector<TuneTimePoint> points;
};

struct Watch {
    std::string path;
    std::deque<std::unique_ptr<Version>> versions;  // never freed while running: the player may hold any
    const Version* current = nullptr;               // fill thread, under the fill lock
    const Version* pending = nullptr;               // set under the fill lock
    std::atomic<bool> exit{false};
    std::thread thread;
    FileWatch files;
    // Mutes and solos from the terminal's keys, read by the fill at its next block.
    Terminal terminal;
    KeyReader keys;
    uint16_t solo = 0, mute = 0;
    std::atomic<uint16_t> muted{0};
};
Watch watch;

std::unique_ptr<Version> make_version(std::vector<uint8_t> image, TuneData tune) {
    auto v = std::make_unique<Version>();
    v->timing.image = std::move(image);
    v->timing.tune = std::move(tune);
    studio_time_version(v->timing, 0);
    v->points = tune_event_samples(v->timing.tune, 44100);
    return v;
}

// The song sample the player has reached: the next event's sample less what is left before it.
bool player_sample(const TunePlayer& player, const Version& v, uint64_t& sample) {
    if (player.play_state != tune_sequencing || player.next_tick == tune_no_tick) return false;
    const auto at = std::lower_bound(v.points.begin(), v.points.end(), player.next_tick,
                                     [](const TuneTimePoint& p, uint32_t tick) { return p.tick < tick; });
    if (at == v.points.end() || at->tick != player.next_tick || at->sample < player.samples_to_next) return false;
    sample = at->sample - player.samples_to_next;
    return true;
}

// The studio's channel keys, on the production's music: digits (and + digit) mute, s and a channel
// solo, a lets every channel sound.
void handle_key(int key) {
    const KeyCommand k = read_key(watch.keys, key);
    const uint16_t bit = static_cast<uint16_t>(1u << (k.value & 15));
    if (k.action == KeyAction::mute) watch.mute ^= bit;
    else if (k.action == KeyAction::solo) watch.solo = watch.solo == bit ? 0 : bit;
    else if (k.action == KeyAction::all_sound) watch.solo = watch.mute = 0;
    else return;
    watch.muted = muted_channels(watch.solo, watch.mute);
    if (k.action == KeyAction::all_sound) std::fprintf(stderr, "driftwane: all channels sound\n");
    else if (k.action == KeyAction::solo)
        std::fprintf(stderr, watch.solo ? "driftwane: channel %u solo\n" : "driftwane: solo off\n", k.value + 1);
    else std::fprintf(stderr, "driftwane: channel %u %s\n", k.value + 1, watch.mute & bit ? "muted" : "sounds");
}

void set_faders(TunePlayer& player, uint16_t muted, bool glide) {
    for (int32_t c = 0; c < 16; ++c)
        synth_set_channel_gain(tune_player_synth(player), c, muted & (1u << c) ? 0.0f : 1.0f, glide);
}

void run_watch() {
    while (!watch.exit) {
        for (int key; (key = terminal_key(watch.terminal)) >= 0;) handle_key(key);
        if (!watch_wait(watch.files, 20)) continue;
        TuneSource source;
        std::string error;
        if (!load_tune_source(watch.path, source, error)) {
            std::fprintf(stderr, "driftwane: %s\ndriftwane: the music plays on as it was\n", error.c_str());
            continue;
        }
        for (const std::string& w : source.warnings) std::fprintf(stderr, "driftwane: warning: %s\n", w.c_str());
        const std::vector<std::string> files = source.files;
        watch.versions.push_back(make_version(std::move(source.image), std::move(source.tune)));
        audio_output_lock(audio_output);
        watch.pending = watch.versions.back().get();
        audio_output_unlock(audio_output);
        std::fprintf(stderr, "driftwane: %s rebuilt; it plays from the next bar\n", watch.path.c_str());
        watch_stop(watch.files);
        watch_start(watch.files, files);
    }
}

}  // namespace

bool start_tune_watch(const char* path, const uint8_t* image, uint32_t length) {
    TuneSource source;
    std::string error;
    if (!load_tune_source(path, source, error)) return false;
    watch.path = path;
    TuneData tune;
    if (!decode_tune_image(image, length, tune, error)) return false;
    // The first version is the image already playing (its bytes stay where the player reads them).
    auto first = make_version({}, std::move(tune));
    watch.current = first.get();
    watch.versions.push_back(std::move(first));
    if (!watch_start(watch.files, source.files)) return false;
    std::fprintf(stderr, "driftwane: watching %s (%zu files%s)\n", path, source.files.size(),
                 watch.files.polling ? ", polling" : "");
    terminal_start(watch.terminal);
    if (watch.terminal.active) std::fprintf(stderr, "driftwane: keys 1-9, 0 and +1 to +6 mute channels, s CHANNEL solos, a all sound\n");
    watch.thread = std::thread(run_watch);
    return true;
}

void stop_tune_watch() {
    if (!watch.thread.joinable()) return;
    watch.exit = true;
    watch.thread.join();
    watch_stop(watch.files);
    terminal_stop(watch.terminal);
}

void tune_watch_fill(void* user, float* buffer, uint32_t count) {
    TunePlayer& player = *static_cast<TunePlayer*>(user);
    const uint16_t muted = watch.muted;
    set_faders(player, muted, true);
    uint64_t sample = 0;
    if (watch.pending && watch.current && player_sample(player, *watch.current, sample)) {
        const StudioVersion& now = watch.current->timing;
        const uint32_t bar = studio_next_bar(now, sample);
        if (bar < now.bar_samples.size() && now.bar_samples[bar] < sample + count) {
            // Up to the bar line with the old version, from it with the new one.
            const uint32_t before = static_cast<uint32_t>(now.bar_samples[bar] - sample);
            tune_player_render(player, buffer, before);
            const StudioVersion& next = watch.pending->timing;
            const uint32_t unit = player.time_unit;
            tune_player_open(player, next.image.data(), static_cast<uint32_t>(next.image.size()), 44100);
            player.time_unit = 44100;  // positions in samples for this seek: to the very sample
            tune_player_play_from(player, static_cast<uint32_t>(bar < next.bar_samples.size() ? next.bar_samples[bar] : 0));
            player.time_unit = unit;
            set_faders(player, muted, false);
            watch.current = watch.pending;
            watch.pending = nullptr;
            tune_player_render(player, buffer + 2 * before, count - before);
            return;
        }
    }
    tune_player_render(player, buffer, count);
}
