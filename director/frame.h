// One frame of the production: the logic steps (clocks, schedule, synchronisation, envelopes)
// and, when drawing, the layers and passes.
#pragma once

// draw_frame without the timer: the logic steps for the given frame timer reading, then the
// drawing when draw is true.
bool compose_frame(float timer_seconds, bool draw);

// The values the current scene's drives derive from the envelopes every frame.
void update_layer_values();

// The drawing half of a frame: every GL call of the production (render.cpp).
void render_frame();

// A frame that is not drawn leaves the state later frames read as drawing it would have: the
// random stream of the colour bands moves on by the same number of draws.
void skip_frame();
