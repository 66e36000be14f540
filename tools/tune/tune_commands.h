// The commands of driftwane-tune, callable in-process (the tests drive them this way):
//   build SONG -o TUNE.bin
//   dump TUNE.bin
//   render TUNE.bin -o OUT.wav [--seconds S]
//   export-midi TUNE.bin -o SONG.mid
//   import-midi SONG.mid --patches DIR -o TUNE.bin
// Exit codes: 0 done, 1 bad input (one clear error on `err`, no output file left), 2 bad usage.
#pragma once

#include <string>
#include <vector>

int run_tune_command(const std::vector<std::string>& args, std::string& out, std::string& err);
