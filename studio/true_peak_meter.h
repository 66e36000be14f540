// The true peak of stereo 16-bit sound, measured by libebur128 only where it can still raise the
// highest peak measured so far. The oversampling filter cannot lift a frame above the sum of its
// impulse response's magnitudes times the largest sample it looks back over, so a stretch whose
// bound stays at or below the peak already measured is passed by; every stretch that is measured
// is fed with the frames the filter looks back over, so its figures are the ones a continuous
// measurement gives, and the peak is exactly the one of measuring every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TruePeakMeter {
    void* state = nullptr;          // the meter's own state; null in a build without it
    double gain_bound = 0.0;        // the filter's largest gain, per unit of sample (measured at open)
    uint32_t memory = 0;            // frames before a frame that its oversampled values depend on
    // Rows of weights per delay for a 16-bit unit, with room for the float rounding of the bound's
    // sums of 13-odd terms: the four phases' coefficients when the probed response is the
    // documented filter's, else one row, the largest response at each delay.
    std::vector<float> delay_gain;
    uint32_t gain_rows = 0;
    bool screened = false;          // false: every frame is measured (the filter was not measurable)
    double peak = 0.0;              // the highest measured so far (1.0 is full scale)
    uint64_t frames = 0;            // frames added so far
    uint64_t fed_until = 0;         // the meter has seen every frame up to here without a gap
    bool failed = false;
    std::vector<int16_t> work;      // the last `memory` frames, then the chunk being added
    uint64_t measured_frames = 0;   // frames handed to the meter (for measuring the screen)
};

void true_peak_meter_open(TruePeakMeter& meter, uint32_t sample_rate);
void true_peak_meter_add(TruePeakMeter& meter, const int16_t* pcm, size_t values);
// The true peak of everything added (false when not measured), and frees the meter.
bool true_peak_meter_finish(TruePeakMeter& meter, double& peak);
