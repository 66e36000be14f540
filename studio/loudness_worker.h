// The mix's loudness measured on a thread of its own while the render goes on: the render hands it
// copies of its chunks through a small ring of fixed buffers, waiting only when the meter lags by
// the whole ring. With one processor to run on, a thread would only take turns with the render: the
// chunks are measured as they are handed over.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "studio/mix_report.h"

class LoudnessWorker {
public:
    // `chunk_values`: the most values one add() hands over; `threaded`: measure on a thread.
    LoudnessWorker(uint32_t sample_rate, size_t chunk_values, bool threaded = true);
    ~LoudnessWorker();
    LoudnessWorker(const LoudnessWorker&) = delete;
    LoudnessWorker& operator=(const LoudnessWorker&) = delete;

    void add(const int16_t* pcm, size_t values);
    // Waits for the chunks handed over, then measures them.
    Loudness finish();

private:
    void run();

    static constexpr size_t ring = 16;
    LoudnessMeter meter_;
    std::vector<int16_t> buffers_[ring];
    size_t sizes_[ring] = {};
    size_t head_ = 0, tail_ = 0;  // chunks handed over, chunks measured
    bool closing_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};
