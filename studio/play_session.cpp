/*
 * Plays a song on the sound device while one loop polls keys, watches the source files, draws the
 * status line and decides when to end. Two sides share the StudioPlayer: the audio output pulls
 * sound from it through studio_fill, and the session changes or reads it under the audio output's
 * lock once the output runs. A save or a mute key builds a whole new StudioVersion and asks the
 * player to switch to it. The versions stay owned by the session, because the player holds only
 * pointers to them.
 */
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
#include "studio/player.h"
#include "studio/terminal_keys.h"
#include "studio/file_watch.h"
#include "song/tune_bars.h"
#include "song/tune_image.h"
#include "song/tune_source.h"

namespace {

// Set by a signal or the q key and polled by the loop, so the session ends by its normal path,
// with the terminal stopped and the output closed. The handler does nothing but this store.
std::atomic<bool> stop_requested{false};
void on_signal(int) { stop_requested = true; }

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Wall-clock time, not the steady clock above, because the time of a save is subtracted from it.
int64_t realtime_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool status_line = false;  // standard error is a terminal: a line drawn over the status line clears it first

void say(const std::string& line) {
    std::fprintf(stderr, "%sdriftwane-tune: %s\n", status_line ? "\r\033[K" : "", line.c_str());
}

class Session {
public:
    explicit Session(const PlayOptions& options) : options_(options), muted_(muted_channels(options.solo, options.mute)) {}

    int run() {
        std::string error;
        if (!load_tune_source(options_.path, source_, error)) {
            say(error);
            return 1;
        }
        for (const std::string& w : source_.warnings) say("warning: " + w);
        const StudioVersion* first = add_version(error);
        if (!first) {
            say(options_.path + ": " + error);
            return 1;
        }
        if (options_.first_bar + 1 >= first->bar_samples.size()) {
            say(options_.path + ": the song has bars 0 to " + std::to_string(first->bar_samples.size() - 2) +
                ", not bar " + std::to_string(options_.first_bar));
            return 1;
        }
        // The player must be complete before the output starts below, as studio_fill can be called
        // from then on.
        studio_create(studio_, *first, options_.first_bar, options_.last_bar, options_.loop);
        // `bar_samples` has one entry more than there are bars, the last being the end of the last
        // bar: five entries mean bars 0 to 3.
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
        // Closed before the function returns and the members go, since the fill reads the player
        // and the versions behind it.
        audio_output_close(*output_);
        watch_stop(watch_);
        return 0;
    }

private:
    PlayOptions options_;
    // Bit c mutes channel c, counted from 0; keys and messages count channels from 1.
    uint16_t muted_;
    TuneSource source_;
    // Oldest first. Each version is held by its own pointer, so its address stays the same while
    // the deque grows and shrinks, which the player's raw pointers depend on.
    std::deque<std::unique_ptr<StudioVersion>> versions_;
    uint32_t version_count_ = 0;
    StudioPlayer studio_;
    std::unique_ptr<AudioOutput> output_;
    Terminal terminal_;
    FileWatch watch_;
    // The switch a save asked for, until it is heard.
    bool awaiting_ = false;
    // The player's switch count when the latest switch was asked for; a higher count means that
    // the fill has carried it out.
    uint64_t switches_before_ = 0;
    int64_t save_ns_ = 0;
    double build_ms_ = 0;

    const StudioVersion* add_version(std::string& error) {
        auto v = std::make_unique<StudioVersion>();
        v->tune = source_.tune;
        // The mutes are applied to a copy that is encoded afresh, and source_.tune keeps every
        // channel, so a later unmute needs no reload. Without mutes the image already loaded is
        // used as it is.
        if (muted_) {
            if (!encode_tune_image(with_muted_channels(source_.tune, muted_), v->image, error)) return nullptr;
        } else {
            v->image = source_.image;
        }
        // The bar table must be filled in before the player sees the version, as it finds its
        // start and its switch points there. The tail leaves two seconds after the last tick for
        // notes to die away.
        studio_time_version(*v, 2 * studio_rate);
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
        // The request and the reading of the count share one lock. Were they apart, the fill could
        // make the switch in between, and the loop would wait for a count that had already passed.
        audio_output_lock(*output_);
        studio_switch(studio_, v, now);
        switches_before_ = studio_.switches;
        audio_output_unlock(*output_);
    }

    void rebuild() {
        const auto started = Clock::now();
        save_ns_ = watch_latest_change_ns(watch_);
        // Loaded into a separate object, so a song that fails to load leaves source_ and the
        // playing version untouched.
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
        const StudioVersion* v = add_version(error);
        if (!v) {
            say(error);
            return;
        }
        switch_to(*v, options_.now);
        awaiting_ = true;
        // The list of files can change with a save, so the watch is started again on the new list;
        // when it is the same, the running watch goes on.
        if (files_changed) {
            watch_stop(watch_);
            watch_start(watch_, source_.files);
        }
    }

    void toggle_channel(int channel) {
        // The exclusive or flips one bit: from 0, channel index 2 gives 0x0004, and a second press
        // gives 0 again. The switch below is made at once, not at the next bar.
        muted_ ^= static_cast<uint16_t>(1u << channel);
        std::string error;
        const StudioVersion* v = add_version(error);
        if (!v) return say(error);
        switch_to(*v, true);
        say("channel " + std::to_string(channel + 1) + (muted_ & (1u << channel) ? " muted" : " sounds"));
    }

    void handle_key(int key) {
        if (key == 'q' || key == 'Q') stop_requested = true;
        else if (key == ' ') {
            audio_output_lock(*output_);
            studio_.paused = !studio_.paused;
            audio_output_unlock(*output_);
        } else if (key == 'l' || key == 'L') {
            audio_output_lock(*output_);
            studio_.loop = !studio_.loop;
            // Keys 1 to 9 are channel indexes 0 to 8 and 0 is index 9, the tenth channel; channels
            // 11 to 16 have no key.
            audio_output_unlock(*output_);
        } else if (key >= '1' && key <= '9') toggle_channel(key - '1');
        else if (key == '0') toggle_channel(9);
    }

    void draw_status(uint64_t song_sample, const StudioVersion& v) {
        if (!terminal_.status) return;
        const uint32_t tick = tune_tick_of_sample(v.tune, song_sample, studio_rate);
        const BarPosition at = tune_bar_of_tick(v.tune, tick);
        static const char levels[] = " .:-=+*#%@";
        char meters[17];
        float peak = 0;
        uint64_t clipped = 0;
        bool paused, loop;
        // The shared figures are copied under the lock and printed after it is released, so a slow
        // terminal does not hold up the fill.
        audio_output_lock(*output_);
        for (int c = 0; c < 16; ++c) {
            const float l = studio_.channel_level[c];
            const double db = l > 0 ? 20.0 * std::log10(l) : -100.0;
            // One character per 6 dB from -54 dBFS: -20 dB gives 34 / 6 = 5.67, so index 5, '+'; 0
            // dB gives 9, '@'. The clamp keeps silence and levels above full scale inside the
            // table.
            const int i = static_cast<int>(std::clamp((db + 54.0) / 6.0, 0.0, 9.0));
            meters[c] = muted_ & (1u << c) ? 'm' : levels[i];
        }
        meters[16] = 0;
        peak = studio_.peak;
        // Cleared at each drawing, so the line shows the peak since the one before; the clip count
        // runs on.
        studio_.peak = 0;
        clipped = studio_.clipped;
        paused = studio_.paused;
        loop = studio_.loop;
        audio_output_unlock(*output_);
        const bool server_lost = audio_output_health(*output_).server_lost;
        std::fprintf(stderr, "\r\033[K bar %u:%u  [%s]  peak %6.1f dBFS  clips %llu  v%u%s%s%s", at.bar, at.beat,
                     meters, peak > 0 ? 20.0 * std::log10(peak) : -99.9, static_cast<unsigned long long>(clipped),
                     v.number, loop ? "  loop" : "", paused ? "  paused" : "",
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
            // A stereo sample of 16-bit sound takes four bytes, so 176,400 bytes are 44,100
            // samples. A position of zero or below counts as nothing heard yet.
            const uint64_t heard = position > 0 ? static_cast<uint64_t>(position) / 4 : 0;
            const StudioVersion* version = nullptr;
            // One lock around all these reads makes them belong to the same moment between two
            // fills.
            audio_output_lock(*output_);
            const uint64_t song_sample = studio_song_sample_at(studio_, heard, &version);
            const bool finished = studio_.finished;
            const uint64_t written = studio_.output_sample;
            const uint64_t switches = studio_.switches;
            const uint64_t switch_output = studio_.last_switch_output, switch_song = studio_.last_switch_song;
            audio_output_unlock(*output_);
            // The fill runs ahead of the ear: a switch rendered at output sample 90,000 is
            // reported only once the heard position reaches 90,000. Older versions are let go only
            // then, since until that point the heard position can still lead back to one of them.
            if (awaiting_ && switches > switches_before_ && heard >= switch_output) {
                awaiting_ = false;
                char text[200];
                std::snprintf(text, sizeof text,
                              "version %u heard from bar %.2f, %.0f ms after the save (rebuilt in %.1f ms)",
                              version ? version->number : 0, version ? studio_bar_position(*version, switch_song) : 0.0,
                              (realtime_ns() - save_ns_) / 1e6, build_ms_);
                say(text);
                release_unused();
            }
            if (version) draw_status(song_sample, *version);
            // The output length is noted when the end is first seen, and the loop goes on until
            // that much has been heard, so sound still buffered is not cut off. With a watch the
            // session stays open.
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
