#include "studio/play_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>

#include "audio/audio_output.h"
#include "studio/channel_selection.h"
#include "studio/midi_input.h"
#include "studio/player.h"
#include "studio/studio_keys.h"
#include "studio/terminal_keys.h"
#include "studio/file_watch.h"
#include "song/tune_bars.h"
#include "song/tune_source.h"

namespace {

std::atomic<bool> stop_requested{false};
void on_signal(int) { stop_requested = true; }

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int64_t realtime_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool status_line = false;  // standard error is a terminal: a line drawn over the status line clears it first

void say(const std::string& line) {
    std::fprintf(stderr, "%sdriftwane-tune: %s\n", status_line ? "\r\033[K" : "", line.c_str());
}

class Session {
public:
    explicit Session(const PlayOptions& options) : options_(options), solo_(options.solo), mute_(options.mute) {}

    int run() {
        std::string error;
        if (!load_tune_source(options_.path, source_, error)) {
            say(error);
            return 1;
        }
        for (const std::string& w : source_.warnings) say("warning: " + w);
        const StudioVersion* first = add_version();
        if (options_.first_bar + 1 >= first->bar_samples.size()) {
            say(options_.path + ": the song has bars 0 to " + std::to_string(first->bar_samples.size() - 2) +
                ", not bar " + std::to_string(options_.first_bar));
            return 1;
        }
        studio_create(studio_, *first, options_.first_bar, options_.last_bar, options_.loop);
        studio_.muted = muted_channels(solo_, mute_);
        studio_.click = options_.click;
        if (options_.click) studio_count_in(studio_, *first);
        const size_t bars = first->bar_samples.size() - 1;
        char text[200];
        std::snprintf(text, sizeof text, "%s: %zu bars, %.2f s; playing bars %u to %zu%s", options_.path.c_str(), bars,
                      first->bar_samples.back() / 44100.0, options_.first_bar,
                      std::min<size_t>(options_.last_bar, bars - 1), options_.loop ? ", looped" : "");
        say(text);
        // Without a sound device at the start nothing is played: play is for listening (SDL's dummy
        // or disk driver stands in for a device where there is none). A server lost later is waited
        // for, the song going on in time.
        output_ = std::make_unique<AudioOutput>();
        output_->message_prefix = "driftwane-tune: ";
        if (!audio_output_start(*output_, studio_fill, &studio_, nullptr)) {
            say("no sound device could be opened, so nothing is played (SDL_AUDIODRIVER=dummy or disk plays "
                "without one)");
            return 1;
        }
        if (options_.keys_channel >= 0) {
            std::string description;
            keyboard_ = midi_input_open(options_.keys_from, description, error);
            if (!keyboard_) {
                say(error);
                audio_output_close(*output_);
                return 1;
            }
            // Opened once the sound runs, so that no key waits for the device to start.
            audio_output_lock(*output_);
            studio_.keys = keyboard_.get();
            studio_.keys_channel = static_cast<uint32_t>(options_.keys_channel);
            audio_output_unlock(*output_);
            say("keyboard: " + description + " plays channel " + std::to_string(options_.keys_channel + 1));
        }
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        terminal_start(terminal_);
        status_line = terminal_.status;
        if (status_line) output_->message_prefix = "\r\033[Kdriftwane-tune: ";
        if (options_.watch) {
            watch_start(watch_, source_.files);
            say("watching " + std::to_string(source_.files.size()) + " files" + (watch_.polling ? " (polling)" : ""));
        }
        loop();
        terminal_stop(terminal_);
        if (terminal_.status) std::fprintf(stderr, "\n");
        audio_output_close(*output_);
        watch_stop(watch_);
        if (keyboard_) say_keys_latency();
        keyboard_.reset();
        return 0;
    }

private:
    PlayOptions options_;
    uint16_t solo_, mute_;
    MidiInputHandle keyboard_;
    double queued_ms_sum_ = 0;  // the sound device's queue, sampled on every look
    uint64_t queued_looks_ = 0;
    KeyReader keys_;
    bool bar_loop_ = false;  // r4 or r8 set the range
    uint64_t heard_song_ = 0;  // the song sample heard at the last look, and its version
    const StudioVersion* heard_version_ = nullptr;
    TuneSource source_;
    std::deque<std::unique_ptr<StudioVersion>> versions_;
    uint32_t version_count_ = 0;
    StudioPlayer studio_;
    std::unique_ptr<AudioOutput> output_;
    Terminal terminal_;
    FileWatch watch_;
    // The switch a save asked for, until it is heard.
    bool awaiting_ = false;
    uint64_t switches_before_ = 0;
    int64_t save_ns_ = 0;
    double build_ms_ = 0;

    // Every version plays the image as built: mutes are the faders' business.
    const StudioVersion* add_version() {
        auto v = std::make_unique<StudioVersion>();
        v->tune = source_.tune;
        v->image = source_.image;
        studio_time_version(*v, 2 * studio_rate);
        studio_count_beats(*v);
        v->number = ++version_count_;
        versions_.push_back(std::move(v));
        return versions_.back().get();
    }

    // Versions no longer played are freed (under the lock: the fill may hold them).
    void release_unused() {
        audio_output_lock(*output_);
        while (versions_.size() > 1 && !studio_uses(studio_, versions_.front().get())) versions_.pop_front();
        audio_output_unlock(*output_);
    }

    void switch_to(const StudioVersion& v, bool now) {
        audio_output_lock(*output_);
        studio_switch(studio_, v, now);
        switches_before_ = studio_.switches;
        audio_output_unlock(*output_);
    }

    void rebuild() {
        const auto started = Clock::now();
        save_ns_ = watch_latest_change_ns(watch_);
        TuneSource next;
        std::string error;
        if (!load_tune_source(options_.path, next, error)) {
            say(error);
            say("keeping version " + std::to_string(version_count_) + " playing");
            return;
        }
        build_ms_ = ms_since(started);
        for (const std::string& w : next.warnings) say("warning: " + w);
        const bool files_changed = next.files != source_.files;
        source_ = std::move(next);
        const StudioVersion* v = add_version();
        switch_to(*v, options_.now);
        awaiting_ = true;
        if (files_changed) {
            watch_stop(watch_);
            watch_start(watch_, source_.files);
        }
    }

    // From key to sound: the wait at the port for the next fill, then what the sound device still had
    // queued before the block with the note.
    void say_keys_latency() {
        audio_output_lock(*output_);
        const uint64_t events = studio_.keys_events;
        const double wait = events ? studio_.keys_wait_ms / events : 0.0, wait_max = studio_.keys_wait_max_ms;
        audio_output_unlock(*output_);
        const double queued = queued_looks_ ? queued_ms_sum_ / queued_looks_ : 0.0;
        char text[240];
        std::snprintf(text, sizeof text,
                      "keyboard: %llu events; from key to sound %.1f ms on average (%.1f ms waiting for the next audio "
                      "block, at most %.1f, and %.1f ms queued in the sound device)",
                      static_cast<unsigned long long>(events), wait + queued, wait, wait_max, queued);
        say(text);
    }

    // Mutes and solos reach the faders at the next fill: within one audio block.
    void apply_channels() {
        audio_output_lock(*output_);
        studio_.muted = muted_channels(solo_, mute_);
        audio_output_unlock(*output_);
    }

    void toggle_channel(uint32_t channel) {
        mute_ ^= static_cast<uint16_t>(1u << channel);
        apply_channels();
        say("channel " + std::to_string(channel + 1) + (mute_ & (1u << channel) ? " muted" : " sounds") +
            (solo_ ? " (a solo is on)" : ""));
    }

    void toggle_solo(uint32_t channel) {
        const uint16_t bit = static_cast<uint16_t>(1u << channel);
        solo_ = solo_ == bit ? 0 : bit;
        apply_channels();
        say(solo_ ? "channel " + std::to_string(channel + 1) + " solo" : std::string("solo off"));
    }

    uint32_t heard_bar() const {
        return heard_version_ ? static_cast<uint32_t>(studio_bar_position(*heard_version_, heard_song_)) : 0;
    }

    void seek(int64_t bar) {
        const int64_t bars = heard_version_ ? static_cast<int64_t>(heard_version_->bar_samples.size()) - 1 : 1;
        bar = std::clamp<int64_t>(bar, 0, std::max<int64_t>(bars - 1, 0));
        audio_output_lock(*output_);
        studio_.seek_bar = bar;
        audio_output_unlock(*output_);
        say("to bar " + std::to_string(bar));
    }

    void loop_bars(uint32_t count) {
        const uint32_t first = heard_bar() / count * count;
        audio_output_lock(*output_);
        studio_.first_bar = first;
        studio_.last_bar = first + count - 1;
        studio_.loop = true;
        bar_loop_ = true;
        audio_output_unlock(*output_);
        say("looping bars " + std::to_string(first) + " to " + std::to_string(first + count - 1));
    }

    void handle_key(int key) {
        const KeyCommand k = read_key(keys_, key);
        switch (k.action) {
        case KeyAction::quit: stop_requested = true; break;
        case KeyAction::pause:
            audio_output_lock(*output_);
            studio_.paused = !studio_.paused;
            audio_output_unlock(*output_);
            break;
        case KeyAction::loop:
            audio_output_lock(*output_);
            studio_.loop = !studio_.loop;
            if (bar_loop_) {
                // Out of an r4/r8 loop: the range asked for on the command line again, not looped.
                studio_.first_bar = options_.first_bar;
                studio_.last_bar = options_.last_bar;
                studio_.loop = false;
                bar_loop_ = false;
            }
            audio_output_unlock(*output_);
            break;
        case KeyAction::mute: toggle_channel(k.value); break;
        case KeyAction::solo: toggle_solo(k.value); break;
        case KeyAction::all_sound:
            solo_ = mute_ = 0;
            apply_channels();
            say("all channels sound");
            break;
        case KeyAction::next_bar: seek(static_cast<int64_t>(heard_bar()) + 1); break;
        case KeyAction::previous_bar: seek(static_cast<int64_t>(heard_bar()) - 1); break;
        case KeyAction::go_to_bar: seek(k.value); break;
        case KeyAction::loop_bars: loop_bars(k.value); break;
        case KeyAction::click:
            audio_output_lock(*output_);
            studio_.click = !studio_.click;
            audio_output_unlock(*output_);
            break;
        case KeyAction::none: break;
        }
    }

    void draw_status(uint64_t song_sample, const StudioVersion& v) {
        if (!terminal_.status) return;
        const uint32_t tick = tune_tick_of_sample(v.tune, song_sample, studio_rate);
        const BarPosition at = tune_bar_of_tick(v.tune, tick);
        static const char levels[] = " .:-=+*#%@";
        char meters[17];
        PeakMeter mix;
        std::string overs;
        bool paused, loop, click;
        const uint16_t muted = muted_channels(solo_, mute_);
        audio_output_lock(*output_);
        for (int c = 0; c < 16; ++c) {
            const PeakMeter& m = studio_.channel_meters[c];
            const int i = static_cast<int>(std::clamp((peak_meter_dbfs(m.held) + 54.0) / 6.0, 0.0, 9.0));
            meters[c] = muted & (1u << c) ? 'm' : m.held > 0 ? levels[std::max(i, 1)] : ' ';
            if (m.overs) overs += (overs.empty() ? "  over: ch " : ",") + std::to_string(c + 1);
        }
        meters[16] = 0;
        mix = studio_.mix_meter;
        paused = studio_.paused;
        loop = studio_.loop;
        click = studio_.click;
        audio_output_unlock(*output_);
        const bool server_lost = audio_output_health(*output_).server_lost;
        std::fprintf(stderr, "\r\033[K bar %u:%u  [%s]  peak %6.1f dBFS  clips %llu%s  v%u%s%s%s%s", at.bar, at.beat,
                     meters, peak_meter_dbfs(mix.held), static_cast<unsigned long long>(mix.overs), overs.c_str(),
                     v.number, loop ? "  loop" : "", click ? "  click" : "", paused ? "  paused" : "",
                     server_lost ? "  no sound server, retrying" : "");
        std::fflush(stderr);
    }

    void loop() {
        bool finished_seen = false;
        uint64_t finished_output = 0;
        while (!stop_requested) {
            for (int key; (key = terminal_key(terminal_)) >= 0;) handle_key(key);
            if (options_.watch) {
                if (watch_wait(watch_, 50)) rebuild();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            const int32_t position = audio_output_position_bytes(*output_);
            const uint64_t heard = position > 0 ? static_cast<uint64_t>(position) / 4 : 0;
            const StudioVersion* version = nullptr;
            audio_output_lock(*output_);
            const uint64_t song_sample = studio_song_sample_at(studio_, heard, &version);
            const bool finished = studio_.finished;
            const uint64_t written = studio_.output_sample;
            const uint64_t switches = studio_.switches;
            const uint64_t switch_output = studio_.last_switch_output, switch_song = studio_.last_switch_song;
            audio_output_unlock(*output_);
            heard_song_ = song_sample;
            if (written > heard) queued_ms_sum_ += (written - heard) * 1000.0 / studio_rate, ++queued_looks_;
            heard_version_ = version;
            if (awaiting_ && switches > switches_before_ && heard >= switch_output) {
                awaiting_ = false;
                // The switch's first sample was heard (heard - switch_output) samples ago: the time
                // since the save is counted to then, not to this look.
                const double heard_ns = realtime_ns() - (heard - switch_output) * 1e9 / studio_rate;
                char text[200];
                std::snprintf(text, sizeof text,
                              "version %u heard from bar %.2f, %.0f ms after the save (rebuilt in %.1f ms)",
                              version ? version->number : 0, version ? studio_bar_position(*version, switch_song) : 0.0,
                              (heard_ns - save_ns_) / 1e6, build_ms_);
                say(text);
                release_unused();
            }
            if (version) draw_status(song_sample, *version);
            if (finished && !finished_seen) finished_seen = true, finished_output = written;
            if (finished_seen && heard >= finished_output && !options_.watch) break;
        }
    }
};

}  // namespace

int run_play(const PlayOptions& options) {
    Session session(options);
    return session.run();
}
