/*
 * Plays one patch by writing a short song text around it, compiling that into a tune and giving
 * the tune to the studio player, which the audio device drives through a fill callback. A patch
 * file is first copied into a temporary folder that the song text names; a library patch goes in
 * by name alone. After the start the main thread polls keys, the file watch and the player's
 * progress, and touches the player only under the audio output's lock. The signal handler and the
 * q key end that loop through one shared flag, after which the device, the watch and the folder
 * are closed down in turn.
 */
#include "studio/audition.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include <unistd.h>

#include "audio/audio_output.h"
#include "song/patch_names.h"
#include "song/song_text.h"
#include "song/tune_image.h"
#include "studio/file_watch.h"
#include "studio/player.h"
#include "studio/terminal_keys.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> stop_requested{false};
void on_signal(int) { stop_requested = true; }

// More than six characters are required, so "a.patch" is a file while a bare ".patch" is looked up
// as a library name. The comparison is case-sensitive.
bool is_file(const std::string& patch) { return patch.size() > 6 && patch.substr(patch.size() - 6) == ".patch"; }

// For a file this has to match the name part of "0-audition.patch", the copy that copy_into makes.
std::string patch_name(const AuditionOptions& o) { return is_file(o.patch) ? "audition" : o.patch; }

// A folder of its own holding the patch file as program 0, so that any patch file can be heard.
bool copy_into(const std::string& patch, const fs::path& folder, std::string& error) {
    // Only the copy's outcome is reported: copy_file sets or clears ec again, and a folder that
    // could not be made makes the copy fail in its turn. Overwriting is needed because each
    // rebuild copies onto the file the build before it left.
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::copy_file(patch, folder / "0-audition.patch", fs::copy_options::overwrite_existing, ec);
    if (ec) error = patch + ": " + ec.message();
    return !ec;
}

}  // namespace

bool audition_song_text(const AuditionOptions& o, const std::string& folder, std::string& text, std::string& error) {
    if (!is_file(o.patch)) {
        std::vector<std::string> names;
        bool found = false;
        for (const NamedPatch& p : library_patches()) {
            names.push_back(p.name);
            found = found || p.name == o.patch;
        }
        if (!found) {
            error = "no patch named '" + o.patch + "' in the starter library" + did_you_mean(o.patch, names) +
                    "; driftwane-tune patches lists them, and a .patch file is heard by its path";
            return false;
        }
    }
    const std::vector<std::string> notes = o.notes.empty() ? std::vector<std::string>{"C4"} : o.notes;
    // Four rows a note at four rows a beat give each note one beat: three notes take 12 rows and
    // start at rows 0, 4 and 8.
    const size_t rows = 4 * notes.size();
    text = "tempo 125\nrows_per_beat 4\n";
    if (!folder.empty()) text += "patches \"" + folder + "\"\n";
    text += "channel 1 program=" + patch_name(o) + "\npattern phrase channel 1 rows " + std::to_string(rows) + "\n";
    for (size_t i = 0; i < notes.size(); ++i) {
        text += std::to_string(4 * i);
        size_t start = 0;
        // Running while start <= size lets a trailing '+' produce an empty last note, which is
        // refused, as is an empty string. "C4+E4" gives "C4" with start moving to 3, then "E4"
        // with start moving to 6, past the end. A '/' is refused because "/3" is appended here.
        for (size_t plus; start <= notes[i].size(); start = plus + 1) {
            plus = notes[i].find('+', start);
            if (plus == std::string::npos) plus = notes[i].size();
            const std::string note = notes[i].substr(start, plus - start);
            if (note.empty() || note.find('/') != std::string::npos) {
                error = "expected notes such as A4, C4:90 or C4+E4+G4 (a beat each), found '" + notes[i] + "'";
                return false;
            }
            text += " " + note + "/3";
        }
        text += "\n";
    }
    // Rounds up to whole bars of 16 rows: one note (4 rows) ends at bar 1, five notes (20 rows) at
    // bar 2.
    text += "bar 0: phrase\nend " + std::to_string((rows + 15) / 16) + "\n";
    return true;
}

namespace {

class Audition {
public:
    explicit Audition(const AuditionOptions& o) : options_(o) {}

    int run() {
        std::string error;
        // The process id keeps two auditions running at once out of each other's folder. For a
        // library name folder_ stays empty, which the other methods read as nothing to copy, watch
        // or remove.
        if (is_file(options_.patch)) folder_ = (fs::temp_directory_path() / ("driftwane-audition-" + std::to_string(::getpid()))).string();
        const StudioVersion* first = build(error);
        if (!first) {
            std::fprintf(stderr, "driftwane-tune: %s\n", error.c_str());
            cleanup();
            return 1;
        }
        // The player has to be set up before the output starts, since the fill callback is handed
        // studio_ from then on.
        studio_create(studio_, *first, 0, 0xFFFFFFFFu, false);
        output_ = std::make_unique<AudioOutput>();
        if (!audio_output_start(*output_, studio_fill, &studio_, nullptr)) {
            std::fprintf(stderr, "driftwane-tune: no sound device could be opened (SDL_AUDIODRIVER=dummy or disk plays without one)\n");
            cleanup();
            return 1;
        }
        // Installed before the terminal starts, so that an interrupt from there on leaves through
        // the loop and terminal_stop still runs.
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        std::fprintf(stderr, "driftwane-tune: %s%s\n", options_.patch.c_str(),
                     options_.watch ? ": plays again on every save of the patch file (q quits)" : "");
        terminal_start(terminal_);
        if (options_.watch) watch_start(watch_, files_);
        loop();
        terminal_stop(terminal_);
        audio_output_close(*output_);
        // Does nothing when the watch was never started, as its descriptor is then still -1.
        watch_stop(watch_);
        cleanup();
        return 0;
    }

private:
    AuditionOptions options_;
    std::string folder_;
    std::vector<std::string> files_;
    // Versions are only added, so one handed to the player stays valid through later builds.
    // Declared before studio_ and output_, they are also destroyed after both.
    std::deque<std::unique_ptr<StudioVersion>> versions_;
    StudioPlayer studio_;
    std::unique_ptr<AudioOutput> output_;
    Terminal terminal_;
    FileWatch watch_;

    void cleanup() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

    // Returns null with `error` set on failure and adds no version, so whatever the player has
    // goes on playing.
    const StudioVersion* build(std::string& error) {
        if (!folder_.empty() && !copy_into(options_.patch, folder_, error)) return nullptr;
        std::string text;
        if (!audition_song_text(options_, folder_, text, error)) return nullptr;
        auto v = std::make_unique<StudioVersion>();
        if (!compile_song_text(text, "audition.song", v->tune, error) || !encode_tune_image(v->tune, v->image, error)) {
            if (!folder_.empty()) {
                // Errors name the file the musician edits.
                for (size_t at; (at = error.find((fs::path(folder_) / "0-audition.patch").string())) != std::string::npos;)
                    error.replace(at, (fs::path(folder_) / "0-audition.patch").string().size(), options_.patch);
            }
            return nullptr;
        }
        studio_time_version(*v, 2 * studio_rate);
        // Nothing leaves the list, so numbers run 1, 2, 3 without repeats, and a failed build uses
        // none up.
        v->number = static_cast<uint32_t>(versions_.size() + 1);
        // Only the musician's file is watched. Each build rewrites the copy, so watching that
        // would make every build trigger another.
        files_ = folder_.empty() ? std::vector<std::string>{} : std::vector<std::string>{options_.patch};
        versions_.push_back(std::move(v));
        return versions_.back().get();
    }

    void loop() {
        bool finished_seen = false;
        uint64_t finished_output = 0;
        while (!stop_requested) {
            for (int key; (key = terminal_key(terminal_)) >= 0;)
                if (key == 'q' || key == 'Q') stop_requested = true;
                else if (key == ' ') replay(nullptr);
            // watch_wait doubles as the loop's pause here; without a file to watch, the sleep
            // takes its place.
            if (options_.watch && !files_.empty()) {
                if (watch_wait(watch_, 50)) {
                    std::string error;
                    const StudioVersion* v = build(error);
                    if (!v) std::fprintf(stderr, "driftwane-tune: %s\n", error.c_str());
                    else replay(v);
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Both values are read under one lock, so they belong to the same state of the player.
            audio_output_lock(*output_);
            const bool finished = studio_.finished;
            const uint64_t written = studio_.output_sample;
            audio_output_unlock(*output_);
            const int32_t position = audio_output_position_bytes(*output_);
            const uint64_t heard = position > 0 ? static_cast<uint64_t>(position) / 4 : 0;
            // The player finishes before the device has played what was written, so the loop notes
            // that amount and waits for the heard position to reach it. With 96000 samples written
            // and 380000 bytes played, 95000 are heard and the loop goes on, so the ending is not
            // cut off. With a watch it stays for the next save.
            if (finished && !finished_seen) finished_seen = true, finished_output = written;
            if (finished_seen && !options_.watch && heard >= finished_output) break;
        }
    }

    // From the start again: the new version of the patch, or the same one (space).
    void replay(const StudioVersion* v) {
        // The switch and the jump to bar 0 share one lock, so the audio fill cannot run between
        // them and play the new version from the old place.
        audio_output_lock(*output_);
        if (v) studio_switch(studio_, *v, true);
        studio_.seek_bar = 0;
        audio_output_unlock(*output_);
        if (v) std::fprintf(stderr, "driftwane-tune: version %u\n", v->number);
    }
};

}  // namespace

int run_audition(const AuditionOptions& options) {
    Audition audition(options);
    return audition.run();
}
