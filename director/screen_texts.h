// The metrics the console and the 3D text lay a screen text out with. Lines break at carriage
// returns; every screen text ends with the end marker '@', which marks the cursor position and is
// never drawn. The texts themselves belong to the production (production_model.h).
#pragma once

constexpr char text_end_marker = '@';
// A screen's text before it has one of its own (and the greetings' start): only the end marker.
extern const char empty_screen_text[];

struct TextMetrics {
    int text_length = 0;  // bytes before the NUL, end marker included
    int text_breaks = 0;  // carriage returns
    int text_widest = 0;  // longest run between carriage returns (the marker counts)
};

extern TextMetrics text_metrics;

TextMetrics measure_text(const char* text);
