// The audio output: streams the fill callback's audio through the platform's looping sound ring
// and reports how much of it has been heard. That play position is the production's clock.
//
// A thread wakes every 21 ms, takes the fill lock, asks the callback for exactly the samples
// played since its last visit, converts them to 16-bit and writes them behind the play cursor, so
// new audio is heard one ring (65,536 bytes, about 371.5 ms) after it is written.
//
// Start-up:    audio_output_start(audio_output, tune_player_fill, &tune_player, window);
// Each frame:  audio_output_position_bytes(audio_output) / 176400.0 -> seconds heard
// Restart:     audio_output_lock(); tune_player_stop(); tune_player_play_from(0); audio_output_unlock();
// Shutdown:    audio_output_close(audio_output);   (before tune_player_close)
//
// Deterministic mode (virtual clock and virtual sound device installed first): start with
// AudioThreading::caller and call audio_output_fill_cycle once per frame after the clock has
// advanced. In that mode no thread runs, and the virtual device plays what is written as it is
// written, so there is no initial silent ring: the position starts at 0 and follows the virtual
// clock exactly (176,400 / fps bytes per frame, rounded down to whole samples). The director's
// restart wait therefore ends at once and the position never loses step with the frames.
//
// No device: when the sound device cannot be opened, start returns false and position_bytes
// returns the time since start on the performance counter, in bytes (176,400 per second, rounded
// down to whole samples, starting at 0). The director's restart wait ends at once and the
// production runs on, silent, on the same clock as its frame timer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/platform.h"

// Writes exactly `count` stereo samples (2 * count interleaved floats, nominal -1.0 .. 1.0).
using FillCallback = void (*)(void* user, float* buffer, uint32_t count);

// own_thread: the output's own fill thread. caller: the caller runs the fill cycle on the virtual
// device (see above). caller_live: the caller runs it on a live device, which plays its silent
// ring first, as with own_thread (the browser, whose page has one thread, fills once a frame).
enum class AudioThreading { own_thread, caller, caller_live };

inline constexpr uint32_t audio_ring_bytes = 65536;               // 16,384 samples
inline constexpr uint32_t audio_ring_samples = audio_ring_bytes / 4;
inline constexpr uint32_t audio_bytes_per_second = 176400;        // 44,100 Hz, 16-bit stereo
inline constexpr int32_t audio_start_position = -65536;
inline constexpr uint32_t audio_stall_bytes = 16384;              // position query stall limit
inline constexpr int audio_wake_ms = 21;
inline constexpr int audio_close_wait_ms = 1000;
inline constexpr float audio_sample_limit = 32600.0f;

struct AudioOutput {
    platform::SoundDevice* device = nullptr;
    FillCallback fill = nullptr;
    void* user = nullptr;
    float scale = 0.0f;
    AudioThreading threading = AudioThreading::own_thread;
    bool started = false;          // start succeeded and close has not run
    bool start_failed = false;     // start was called and failed: the counter fallback is in use
    int64_t fallback_origin = 0;   // performance counter at the failed start
    int64_t fallback_frequency = 1;

    std::atomic<uint32_t> exit_flag{0};
    std::thread thread;
    std::mutex wake_mutex;         // the wake event: nothing signals it, it paces the thread
    std::condition_variable wake;
    bool thread_done = false;      // under wake_mutex: the thread has left its loop
    std::condition_variable done;
    std::mutex fill_lock;          // a whole fill cycle; position queries; lock/unlock callers

    platform::SoundRegion region{};
    uint32_t play_cursor = 0;      // last cursor read by the fill cycle
    uint32_t write_position = 0;   // ring offset where the next fill starts
    uint32_t position_cursor = 0;  // last cursor read by the position query
    int32_t total = 0;             // bytes of all fills, minus 65,536
    int32_t last_position = 0;
    uint64_t cycles = 0;           // fill cycles that called the callback (figures, tests)
    platform::SoundHealth closed_health;  // the device's last report, kept by close
    // Said on standard error when the sound server goes away and when the sound is back (a
    // terminal's status line is cleared first with "\r\033[K" in front).
    const char* message_prefix = "driftwane: ";
    uint32_t losses_said = 0;
    uint32_t reconnects_said = 0;

    float mix[audio_ring_samples * 2] = {};  // one whole ring of stereo floats
};

// Opens the sound device with a looping ring of 65,536 bytes filled with silence, starts it
// playing and, with AudioThreading::own_thread, the fill thread. On failure everything created is
// released and false is returned (see "No device" above for the position that follows).
bool audio_output_start(AudioOutput& output, FillCallback fill, void* user, platform::Window* window,
                        AudioThreading threading = AudioThreading::own_thread);

// Sets the exit flag, waits at most 1,000 ms for the thread, releases the device. If the thread
// does not end in time it is detached and the device is left open (it is still in use).
void audio_output_close(AudioOutput& output);

// Bytes of fill-callback audio heard so far: -65,536 right after start, 0 when the callback's first
// sample plays; unchanged while the fill thread is 16,384 bytes or more behind the cursor.
int32_t audio_output_position_bytes(AudioOutput& output);

// What the device has noticed (underruns, silence, stale samples) since start; after close, its
// last report. All zero for a device that cannot tell.
platform::SoundHealth audio_output_health(AudioOutput& output);
// "audio: 2 underruns (1,510 samples of silence heard), ..." into buffer; false (and nothing
// written) when nothing went wrong.
bool format_audio_report(const platform::SoundHealth& health, char* buffer, size_t capacity);

void audio_output_lock(AudioOutput& output);
void audio_output_unlock(AudioOutput& output);

// One fill cycle on the caller's thread (the deterministic mode calls it once per frame).
void audio_output_fill_cycle(AudioOutput& output);

// Float to 16-bit as written to the ring: x * 32,768 rounded to nearest (ties to even), limited to
// -32,600 .. +32,600. Used by the offline render too.
int16_t audio_sample_to_int16(float value);
void audio_convert(const float* in, int16_t* out, uint32_t value_count);

// The production's output.
extern AudioOutput audio_output;
