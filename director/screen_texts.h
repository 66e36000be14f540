// The 27 screen texts and the metrics the console and the 3D text lay them out with. Lines break
// at carriage returns; every text but the window title ends with the end marker '@', which marks
// the cursor position and is never drawn.
#pragma once

constexpr int screen_text_count = 27;
constexpr char text_end_marker = '@';
extern const char* const screen_texts[screen_text_count];
// Effect 15's starting text: only the end marker.
extern const char empty_screen_text[];

struct TextMetrics {
    int text_length = 0;  // bytes before the NUL, end marker included
    int text_breaks = 0;  // carriage returns
    int text_widest = 0;  // longest run between carriage returns (the marker counts)
};

extern TextMetrics text_metrics;

TextMetrics measure_text(const char* text);
