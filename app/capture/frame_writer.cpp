/*
 * Slots move through free, filling, queued and writing under one mutex, and one condition variable
 * wakes whoever waits for a change. The filling side calls acquire, writes the pixels, then calls
 * submit; the threads in run hand queued slots to the callback outside the lock. A failed write
 * sets a flag that makes acquire return null and finish return false.
 */
#include "app/capture/frame_writer.h"

FrameWriter::FrameWriter(size_t frame_bytes, int buffers, int threads, FrameWriteFunction write, void* user)
    : slots_(static_cast<size_t>(buffers > 1 ? buffers : 2)), write_(write), user_(user) {
    for (Slot& slot : slots_) slot.pixels.resize(frame_bytes);
    // Started last, because run reads the slots at once and they must have their full size by
    // then.
    for (int i = 0; i < (threads > 0 ? threads : 1); ++i) threads_.emplace_back([this] { run(); });
}

FrameWriter::~FrameWriter() { finish(); }

uint8_t* FrameWriter::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (failed_) return nullptr;
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].state == Slot::State::free) {
                slots_[i].state = Slot::State::filling;
                // One index is remembered, so each acquire needs its submit before the next
                // acquire.
                filling_ = static_cast<int>(i);
                return slots_[i].pixels.data();
            }
        changed_.wait(lock);
    }
}

void FrameWriter::submit(int64_t index) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (filling_ < 0) return;
        Slot& slot = slots_[static_cast<size_t>(filling_)];
        slot.index = index;
        slot.state = Slot::State::queued;
        filling_ = -1;
    }
    changed_.notify_all();
}

void FrameWriter::run() {
    for (;;) {
        Slot* next = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                // The earliest queued frame first: one writer keeps the order they were drawn in.
                for (Slot& slot : slots_)
                    if (slot.state == Slot::State::queued && (!next || slot.index < next->index)) next = &slot;
                // A queued frame wins over both flags, so finish drains the queue before the
                // threads end.
                if (next || stopping_ || failed_) break;
                changed_.wait(lock);
            }
            if (!next) return;
            next->state = Slot::State::writing;
        }
        // Runs unlocked: the writing state alone keeps other threads off this slot.
        const bool ok = write_(user_, next->index, next->pixels.data());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            next->state = Slot::State::free;
            if (!ok) failed_ = true;
        }
        changed_.notify_all();
    }
}

bool FrameWriter::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    // Leaves nothing to join when the destructor calls finish again.
    threads_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}
