#include "studio/peak_meter.h"

#include <algorithm>
#include <cmath>

void peak_meter_add(PeakMeter& m, float peak, uint64_t overs, uint32_t samples) {
    m.level = peak;
    m.overs += overs;
    if (peak >= m.held) {
        m.held = peak;
        m.hold_left = peak_hold_samples;
    } else if (m.hold_left > samples) {
        m.hold_left -= samples;
    } else {
        m.held = peak;  // the hold is over: down to what sounds now, held afresh from here
        m.hold_left = peak_hold_samples;
    }
}

double peak_meter_dbfs(float level) { return level > 0.0f ? std::max(-99.9, 20.0 * std::log10(level)) : -99.9; }
