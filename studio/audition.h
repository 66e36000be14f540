// driftwane-tune audition: one patch heard on its own, by name (a starter-library patch) or as a
// patch file, on a note, a chord (C4+E4+G4) or a short phrase, a beat each; with --watch it plays
// again on every save of the patch file.
#pragma once

#include <string>
#include <vector>

struct AuditionOptions {
    std::string patch;                // a library name or a .patch file
    std::vector<std::string> notes;   // "A4", "C4:90", "C4+E4+G4"; none: C4
    bool watch = false;
};

// The song text that plays the notes on the patch, and the song path it is compiled as (its patch
// folder is `folder`, made by the caller for a patch file; empty for a library name).
bool audition_song_text(const AuditionOptions& options, const std::string& folder, std::string& text, std::string& error);

// 0 once played (or after q or a signal with --watch); 1 when the patch or a note is wrong or no
// sound device opens.
int run_audition(const AuditionOptions& options);
