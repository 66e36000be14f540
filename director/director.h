// The director's entry points for the rest of the program: the window creation precomputes the
// corner and triangle geometry and resets the frame statistics, start-up computes the schedule and
// sets up the first screen, and the main loop renders one frame per idle pass with draw_frame.
#pragma once

// fps_min = 32768, fps_max = 0 (window creation does this before the first frame).
void reset_frame_statistics();

// The rounded corner mask: nine triangles of a quarter circle of the given radius (pixels).
void make_corner_fan(int radius);

// The three-triangle figure: outer radius size, inner radius size / 2 (pixels).
void make_triangle_figure(int size);

// A window of width x height: the shell's size, scale and layout, the geometry drawn at that scale
// and fresh frame statistics, as window creation sets them before the first frame.
void set_up_window_geometry(int width, int height);

// Computes the screen end times and sets up schedule position 0 (effect 0).
void director_set_up_schedule();

// Renders one frame into the window (the caller presents it). With draw false every clock,
// schedule, set-up, synchronisation and envelope update runs but no GL call is made: the
// deterministic mode fast-forwards with it. Always returns true.
bool draw_frame(bool draw = true);

// Starts the production at `seconds` of production time, after the first frame has set up the boot
// screen: the music is seeked there and the clock shifted; the following frames catch the schedule
// up one screen per frame, setting up each screen on the way (draw them with draw false to skip
// their pictures). Returns the schedule position the production is heading for.
int director_seek(float seconds);

// The schedule position that holds `seconds` of production time (the last for any time past it).
int schedule_position_at(float seconds);
// Production time at which a schedule position starts.
float screen_start_time(int position);

// For a creator: the screen under `seconds` set up anew (without restarting the music) with its
// clock where it would be had the production played there from the start; the music and the
// production clock are moved there first when `move_music` is set. Used after a changed production
// is installed (the music stays) and for seeking (it moves).
void director_resume_at(float seconds, bool move_music);

// Once the audio output runs: the first screen is set up before it does, so a first screen that
// restarts the music has it restarted now.
void director_music_ready();
