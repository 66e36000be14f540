// The production's sync tracks: the values bound to tracks are written every frame from the track
// files or, with --sync, from a sync editor, which also seeks and pauses the production and hears
// its row while it plays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/command_line.h"
#include "sync/track_set.h"

// After the window and the music have started: binds the production's tracks, then reads their
// files (without --sync) or looks up the editor (with it). In a recording with --sync it waits, a few seconds at most, for the
// editor and its keys, so that every frame is drawn with them. False with a message on standard
// error when the editor's address cannot be found.
bool sync_link_begin(const AppOptions& options, bool recording);
// Track files as a browser page fetched them (the file's name in the tracks folder, e.g.
// "sync_camera-3Ax.track", and its bytes): sync_link_begin reads these instead of the disk.
void sync_link_add_track_bytes(const char* file_name, const uint8_t* bytes, size_t size);

// Before a live frame: what the editor sent (seeks and pauses move the production now).
void sync_link_poll();
void sync_link_end();
// After --watch installed a changed production: its tracks bound instead (new ones are asked of
// the editor; their files are read when there is no editor).
void sync_link_rebind();

// The production's row now (rows per beat over the tune's tempo map), with its fraction.
double sync_link_row();
const SyncTrackSet& sync_link_tracks();
