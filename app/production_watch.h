// --production FILE --watch: a save of the production text or of one of its shader files is
// applied while the production plays, at the same production time (the tune's own watch rebuilds
// a song text). A text that does not compile, or a shader that does not build, prints its errors
// and the last good version plays on. Each applied save prints the time from the save to the
// first frame drawn with it.
#pragma once

// Starts watching the installed --production and its shaders; false when nothing can be watched.
bool start_production_watch();
void stop_production_watch();

// On the main thread with the GL context current, before a frame: applies a save if one came.
void apply_production_changes();
// After that frame has been drawn and presented: reports the save-to-frame time of what it applied.
void report_applied_change();
