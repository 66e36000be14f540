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
#define DRIFTWANE_LV2_PRESET_BANK_PREFIX DRIFTWANE_LV2_URI ":bank:"

// Ardour's MIDI naming: the plugin hands the host a MIDNAM document of the bank's program names and
// asks it to read it again when the bank changes.
#define DRIFTWANE_MIDNAM_URI "http://ardour.org/lv2/midnam"
#define DRIFTWANE_MIDNAM__interface DRIFTWANE_MIDNAM_URI "#interface"
#define DRIFTWANE_MIDNAM__update DRIFTWANE_MIDNAM_URI "#update"
struct MidnamUpdate {  // the host's feature
    void* handle;
    void (*update)(void* handle);
};
struct MidnamInterface {  // the plugin's extension data
    char* (*midnam)(void* instance);
    char* (*model)(void* instance);
    void (*free)(char* text);
};

// Port indices, in the order of the plugin's description.
enum DriftwanePort : unsigned {
    port_control = 0,  // atom input: MIDI events and patch messages
    port_notify = 1,   // atom output: the bank property's value for the host
    port_left = 2,
    port_right = 3,
    port_gain = 4,     // output gain, dB
    port_panic = 5,    // trigger: all sound off on every channel
    port_latency = 6,  // output: samples the main compressor's lookahead delays everything
    port_focus = 7,    // the channel (1 to 16) the controller ports below act on
    port_controller_1 = 8,  // controllers 1 to 7 of that channel: ports 8 to 14
    port_resets = 15,  // output: how often a stage went non-finite and the synthesizer was reset
    port_count = 16,
};
inline constexpr unsigned controller_port_count = 7;
