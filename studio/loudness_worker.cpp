/*
 * Passes chunks of samples to the loudness meter, directly in add() or through a ring emptied by
 * one thread. The mutex guards head_, tail_ and closing_, while copying and measuring run outside
 * it so that neither side holds up the other. finish() ends the thread and has to follow the last
 * add().
 */
#include "studio/loudness_worker.h"

#include <algorithm>

LoudnessWorker::LoudnessWorker(uint32_t sample_rate, size_t chunk_values, bool threaded) {
    loudness_meter_open(meter_, sample_rate);
    if (!threaded) return;
    for (auto& buffer : buffers_) buffer.resize(chunk_values);
    thread_ = std::thread([this] { run(); });
}

LoudnessWorker::~LoudnessWorker() {
    if (thread_.joinable()) finish();
    else loudness_meter_finish(meter_);  // frees the meter; nothing once finished
}

void LoudnessWorker::add(const int16_t* pcm, size_t values) {
    if (!thread_.joinable()) {
        loudness_meter_add(meter_, pcm, values);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // head_ and tail_ only grow: at 20 and 4 all 16 slots are taken and add() waits; at 20 and 5
    // it fills slot 4.
    changed_.wait(lock, [&] { return head_ - tail_ < ring; });
    const size_t slot = head_ % ring;
    lock.unlock();
    // The slot is ours until head_ moves past it: the meter reads only slots below head_.
    values = std::min(values, buffers_[slot].size());
    std::copy(pcm, pcm + values, buffers_[slot].begin());
    sizes_[slot] = values;
    lock.lock();
    ++head_;
    changed_.notify_all();
}

void LoudnessWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return tail_ < head_ || closing_; });
        if (tail_ == head_) return;  // closing and everything measured
        const size_t slot = tail_ % ring;
        lock.unlock();
        loudness_meter_add(meter_, buffers_[slot].data(), sizes_[slot]);
        lock.lock();
        ++tail_;
        changed_.notify_all();
    }
}

Loudness LoudnessWorker::finish() {
    if (!thread_.joinable()) return loudness_meter_finish(meter_);
    {
        // Set under the mutex, so the thread cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    return loudness_meter_finish(meter_);
}
