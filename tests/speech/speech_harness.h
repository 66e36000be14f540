// A SpeechSynth set up as synth_init leaves it (cleared, rate set, initialised), with helpers that
// select a text and record which element sounds for how many frames.
#pragma once

#include <climits>
#include <cmath>
#include <vector>

#include "synth/speech/speech.h"
#include "synth/speech/speech_internal.h"

struct ElementRun {
    int element;
    int frames;
    bool operator==(const ElementRun&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ElementRun& run) {
    return out << "{" << run.element << ", " << run.frames << "}";
}

struct SpeechHarness {
    SpeechSynth speech{};
    int last_t = INT_MAX;
    bool stopped = true;

    explicit SpeechHarness(uint32_t rate = 44100) {
        speech_set_rate(&speech, rate);
        speech_init(&speech);
    }

    // Makes text the current one as controller 4 does.
    void select(const char* text, uint32_t number = 0) {
        speech.texts[number] = text;
        speech_controller(&speech, 4, number);
    }

    bool is_stopped() const { return speech.wait_flag || speech.hold_flag || speech.text_position == nullptr; }

    // Runs frames and appends element runs. Within one element t = steps_left x speed + frame_counter
    // falls by one per frame, so a frame whose t does not fall starts a new element.
    void run(int frames, std::vector<ElementRun>& runs) {
        for (int i = 0; i < frames; ++i) {
            speech_frame(&speech);
            if (is_stopped()) {
                stopped = true;
                continue;
            }
            int t = speech.steps_left * speech.speed + speech.frame_counter;
            if (stopped || runs.empty() || runs.back().element != speech.current_element || t >= last_t)
                runs.push_back({speech.current_element, 1});
            else
                runs.back().frames += 1;
            stopped = false;
            last_t = t;
        }
    }

    std::vector<ElementRun> runs_for(int frames) {
        std::vector<ElementRun> runs;
        run(frames, runs);
        return runs;
    }
};

// Recovers a resonator's centre frequency in Hz from its coefficients (c1 = 2 r cos w, c2 = -r^2).
inline double resonator_frequency(const float* c, double rate) {
    double r = std::sqrt(-static_cast<double>(c[2]));
    return std::acos(c[1] / (2.0 * r)) * rate / (2.0 * M_PI);
}
