#include "audio/audio_output.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

AudioOutput audio_output;

namespace {

using platform::SoundRegion;
using platform::SoundResult;

void convert_region(const float* in, void* out, uint32_t bytes, float scale) {
    int16_t* values = static_cast<int16_t*>(out);
    const uint32_t n = bytes / 2;
    for (uint32_t i = 0; i < n; ++i) {
        float v = std::nearbyint(in[i] * scale);  // the default rounding mode: nearest, ties to even
        if (v > audio_sample_limit)
            v = audio_sample_limit;
        else if (v < -audio_sample_limit)
            v = -audio_sample_limit;
        else if (v != v)
            v = 0.0f;
        values[i] = static_cast<int16_t>(v);
    }
}

// One fill cycle; the caller holds the fill lock. A lost ring is restored and the cycle starts over
// at the cursor read; if the restore fails the cycle is given up until the next one.
// Once per loss of the sound server and once when the sound is back, on standard error.
void say_server_changes(AudioOutput& output) {
    const platform::PlatformBackend& sound = platform::backend();
    if (!sound.sound_get_health) return;
    platform::SoundHealth health;
    sound.sound_get_health(output.device, &health);
    if (health.losses != output.losses_said) {
        output.losses_said = health.losses;
        std::fprintf(stderr, "%sthe sound server went away; going on in time without sound, opening the device "
                             "again every few seconds\n", output.message_prefix);
    }
    if (health.reconnects != output.reconnects_said) {
        output.reconnects_said = health.reconnects;
        std::fprintf(stderr, "%sthe sound server is back; the sound goes on\n", output.message_prefix);
    }
}

void fill_cycle_locked(AudioOutput& output) {
    const platform::PlatformBackend& sound = platform::backend();
    output.region = SoundRegion{};
    if (!output.device) return;
    say_server_changes(output);
    for (;;) {
        uint32_t cursor = 0;
        SoundResult result = sound.sound_get_play_cursor(output.device, &cursor);
        if (result == SoundResult::lost) {
            if (sound.sound_restore(output.device) == SoundResult::ok) continue;
            return;
        }
        if (result != SoundResult::ok) return;
        output.play_cursor = cursor;
        const uint32_t write_end = cursor & ~31u;  // whole blocks of 8 samples
        int32_t bytes = static_cast<int32_t>(write_end) - static_cast<int32_t>(output.write_position);
        if (bytes == 0) return;
        if (bytes < 0) bytes += static_cast<int32_t>(audio_ring_bytes);

        SoundRegion region{};
        result = sound.sound_lock(output.device, output.write_position, static_cast<uint32_t>(bytes), &region);
        if (result == SoundResult::lost) {
            if (sound.sound_restore(output.device) == SoundResult::ok) continue;
            return;
        }
        // Any other lock failure: the callback still renders (the music's time goes on), nothing is
        // written. The bytes are counted once, when the cycle commits to them.
        if (result != SoundResult::ok) region = SoundRegion{};
        output.region = region;
        output.total += bytes;
        output.write_position = write_end;

        const uint32_t count = static_cast<uint32_t>(bytes) / 4;
        if (output.fill)
            output.fill(output.user, output.mix, count);
        else
            std::memset(output.mix, 0, sizeof(float) * 2 * count);
        ++output.cycles;
        if (region.first) convert_region(output.mix, region.first, region.first_bytes, output.scale);
        if (region.second)
            convert_region(output.mix + region.first_bytes / 2, region.second, region.second_bytes, output.scale);
        if (result == SoundResult::ok) sound.sound_unlock(output.device, region);
        return;
    }
}

// The fill thread runs above the other threads of the process where the system lets it.
void raise_thread_priority() { platform::raise_current_thread_priority(); }

void output_thread(AudioOutput* output) {
    raise_thread_priority();
    while (output->exit_flag.load(std::memory_order_acquire) == 0) {
        {
            // Nothing signals the wake event: the time-out paces the thread.
            std::unique_lock<std::mutex> wait_lock(output->wake_mutex);
            output->wake.wait_for(wait_lock, std::chrono::milliseconds(audio_wake_ms));
        }
        std::lock_guard<std::mutex> guard(output->fill_lock);
        fill_cycle_locked(*output);
    }
    // Notified under the mutex: once close sees the flag the thread touches the output no more.
    std::lock_guard<std::mutex> guard(output->wake_mutex);
    output->thread_done = true;
    output->done.notify_all();
}

SoundResult clear_ring(platform::SoundDevice* device) {
    const platform::PlatformBackend& sound = platform::backend();
    SoundRegion region{};
    SoundResult result = sound.sound_lock(device, 0, audio_ring_bytes, &region);
    if (result != SoundResult::ok) return result;
    if (region.first) std::memset(region.first, 0, region.first_bytes);
    if (region.second) std::memset(region.second, 0, region.second_bytes);
    return sound.sound_unlock(device, region);
}

bool fail_start(AudioOutput& output) {
    audio_output_close(output);
    const platform::PlatformBackend& clock = platform::backend();
    output.start_failed = true;
    output.fallback_origin = clock.performance_counter ? clock.performance_counter() : 0;
    output.fallback_frequency = clock.performance_frequency ? clock.performance_frequency() : 1;
    if (output.fallback_frequency <= 0) output.fallback_frequency = 1;
    return false;
}

}  // namespace

bool audio_output_start(AudioOutput& output, FillCallback fill, void* user, platform::Window* window,
                        AudioThreading threading) {
    if (output.started) audio_output_close(output);
    output.device = nullptr;
    output.fill = fill;
    output.user = user;
    output.threading = threading;
    output.start_failed = false;
    output.exit_flag.store(0);
    output.thread_done = false;
    output.region = SoundRegion{};
    output.play_cursor = output.write_position = output.position_cursor = 0;
    output.cycles = 0;
    output.closed_health = platform::SoundHealth{};
    output.losses_said = output.reconnects_said = 0;
    std::memset(output.mix, 0, sizeof output.mix);

    const platform::PlatformBackend& sound = platform::backend();
    if (!sound.open_sound_device) return fail_start(output);
    const platform::SoundFormat format{2, 44100, 16};
    output.device = sound.open_sound_device(format, audio_ring_bytes, window);
    if (!output.device) return fail_start(output);
    if (clear_ring(output.device) != SoundResult::ok) return fail_start(output);

    // With the caller's thread the device is the virtual one, which plays what is written as it is
    // written: there is no silent ring to wait through. A live device plays its silent ring first.
    output.total = output.last_position = threading == AudioThreading::caller ? 0 : audio_start_position;
    output.write_position = 0;
    if (sound.sound_play_looping(output.device) != SoundResult::ok) return fail_start(output);
    output.scale = 32768.0f;
    output.started = true;
    if (threading == AudioThreading::own_thread) output.thread = std::thread(output_thread, &output);
    return true;
}

void audio_output_close(AudioOutput& output) {
    output.exit_flag.store(1, std::memory_order_release);
    if (output.thread.joinable()) {
        std::unique_lock<std::mutex> wait_lock(output.wake_mutex);
        const bool ended = output.done.wait_for(wait_lock, std::chrono::milliseconds(audio_close_wait_ms),
                                                [&] { return output.thread_done; });
        wait_lock.unlock();
        if (ended) {
            output.thread.join();
        } else {
            // Still inside a cycle after a second: it keeps the device, which is not released.
            output.thread.detach();
            output.device = nullptr;
        }
    }
    if (output.device) {
        output.closed_health = audio_output_health(output);
        platform::backend().close_sound_device(output.device);
    }
    output.device = nullptr;
    output.started = false;
}

platform::SoundHealth audio_output_health(AudioOutput& output) {
    const platform::PlatformBackend& sound = platform::backend();
    if (!output.device) return output.closed_health;
    platform::SoundHealth health;
    if (sound.sound_get_health) sound.sound_get_health(output.device, &health);
    return health;
}

bool format_audio_report(const platform::SoundHealth& health, char* buffer, size_t capacity) {
    if (health.underruns == 0 && health.silent_samples == 0 && health.stale_samples == 0) return false;
    std::snprintf(buffer, capacity, "audio: %u underrun%s (%.1f ms of silence heard), %llu samples played twice",
                  health.underruns, health.underruns == 1 ? "" : "s", health.silent_samples * 1000.0 / 44100.0,
                  static_cast<unsigned long long>(health.stale_samples));
    return true;
}

int32_t audio_output_position_bytes(AudioOutput& output) {
    if (!output.started) {
        if (!output.start_failed) return output.last_position;
        // No device: the time since start on the performance counter, in whole samples.
        const platform::PlatformBackend& clock = platform::backend();
        const int64_t elapsed = clock.performance_counter() - output.fallback_origin;
        const __int128 bytes = static_cast<__int128>(elapsed) * audio_bytes_per_second / output.fallback_frequency;
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(bytes) & ~uint64_t{3}));
    }
    std::lock_guard<std::mutex> guard(output.fill_lock);
    uint32_t cursor = 0;
    if (platform::backend().sound_get_play_cursor(output.device, &cursor) != SoundResult::ok)
        return output.last_position;
    output.position_cursor = cursor;
    int32_t delta = static_cast<int32_t>(cursor) - static_cast<int32_t>(output.write_position);
    if (delta < 0) delta += static_cast<int32_t>(audio_ring_bytes);
    if (static_cast<uint32_t>(delta) >= audio_stall_bytes) return output.last_position;
    output.last_position = output.total + delta;
    return output.last_position;
}

void audio_output_lock(AudioOutput& output) { output.fill_lock.lock(); }
void audio_output_unlock(AudioOutput& output) { output.fill_lock.unlock(); }

void audio_output_fill_cycle(AudioOutput& output) {
    std::lock_guard<std::mutex> guard(output.fill_lock);
    if (output.started) fill_cycle_locked(output);
}

int16_t audio_sample_to_int16(float value) {
    int16_t out;
    convert_region(&value, &out, 2, 32768.0f);
    return out;
}

void audio_convert(const float* in, int16_t* out, uint32_t value_count) { convert_region(in, out, 2 * value_count, 32768.0f); }
