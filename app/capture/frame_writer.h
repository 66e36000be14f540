// Writing captured frames off the render's path: the renderer fills one of a few frame buffers and
// hands it over; writer threads put the frames into PNG files or down the encoder's pipe while the
// next frames are drawn. The buffers are allocated once, at the start.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// What a writer does with one frame (index in the capture, pixels top row first, RGB). False when
// the frame could not be written: the writer stops taking frames.
using FrameWriteFunction = bool (*)(void* user, int64_t index, const uint8_t* rgb);

class FrameWriter {
public:
    // `threads` writers; with more than one, frames are written in any order (PNG files); with one,
    // in the order they were handed over (a pipe).
    FrameWriter(size_t frame_bytes, int buffers, int threads, FrameWriteFunction write, void* user);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // A free buffer to fill, waiting for one when all are taken. Null once writing has failed.
    uint8_t* acquire();
    // Hands the buffer acquire gave over for writing as frame `index`.
    void submit(int64_t index);
    // Waits until every submitted frame is written and ends the threads. False if any write failed.
    bool finish();
private:
    void run();

    struct Slot {
        std::vector<uint8_t> pixels;
        int64_t index = -1;
        enum class State { free, filling, queued, writing } state = State::free;
    };
    std::vector<Slot> slots_;
    FrameWriteFunction write_;
    void* user_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
    int filling_ = -1;
    bool stopping_ = false;
    bool failed_ = false;
};
