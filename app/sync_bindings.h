// The production text's sync tracks: every field and uniform a scene binds to a track, written
// with the track's value at the production's row on every frame its scene is current.
#pragma once

struct Production;
struct SyncTrackSet;

// Adds every track the scenes name to `tracks` (in the order of the text) and keeps where each one
// writes. Replaces what an earlier call bound. The production must stay in memory while bound.
void bind_production_tracks(Production& production, SyncTrackSet& tracks);
// Whether any scene binds a track.
bool production_tracks_bound();
// The current scene's bound fields and uniforms set to the tracks' values at `row`.
void write_production_tracks(const SyncTrackSet& tracks, double row);
