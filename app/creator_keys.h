// The keys of a creator's live window (a --production run): Space pauses and resumes, music too;
// Left and Right seek a bar, Page Up and Page Down a screen; Home restarts the current screen; L
// loops the current screen with its music. F1's overlay then names the scene and its source line.
#pragma once

// Before a frame: acts on the keys pressed since the last. Returns true while paused, when the
// frame is drawn from the state as it stands (no clock moves).
bool creator_keys_frame();
