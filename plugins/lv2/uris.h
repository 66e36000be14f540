// The plugin's own URIs, shared by the plugin and the generator of its description files.
#pragma once

#define DRIFTWANE_LV2_URI "urn:quillmoth:driftwane"
#define DRIFTWANE_LV2_PREFIX DRIFTWANE_LV2_URI "#"
// The file property hosts show as a chooser: a song text, a song folder, a patch directory or a tune image.
#define DRIFTWANE_LV2__bank DRIFTWANE_LV2_PREFIX "bank"
// Saved state: the compiled bank itself (so a session keeps its sound when the file moves) and the
// program of every channel.
#define DRIFTWANE_LV2__bankData DRIFTWANE_LV2_PREFIX "bankData"
#define DRIFTWANE_LV2__programs DRIFTWANE_LV2_PREFIX "programs"
#define DRIFTWANE_LV2_PRESET_PREFIX DRIFTWANE_LV2_URI ":preset:"

// Port indices, in the order of the plugin's description.
enum DriftwanePort : unsigned {
    port_control = 0,  // atom input: MIDI events and patch messages
    port_notify = 1,   // atom output: the bank property's value for the host
    port_left = 2,
    port_right = 3,
    port_gain = 4,     // output gain, dB
    port_panic = 5,    // trigger: all sound off on every channel
    port_latency = 6,  // output: samples the main compressor's lookahead delays everything
    port_count = 7,
};
