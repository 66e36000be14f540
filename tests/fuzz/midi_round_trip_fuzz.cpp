// A MIDI file through the importer, then export and import again: once a file has been through the
// tools, exporting what they read back gives the same file (format 0 and 1).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "song/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    TuneData tune;
    std::vector<std::string> warnings;
    std::string error;
    if (!midi_to_tune(file, tune, warnings, error)) return 0;
    for (const int format : {0, 1}) {
        std::vector<uint8_t> exported;
        if (!tune_to_midi(tune, format, exported, error)) continue;
        TuneData back;
        FUZZ_CHECK(midi_to_tune(exported, back, warnings, error));
        std::vector<uint8_t> again;
        FUZZ_CHECK(tune_to_midi(back, format, again, error));
        FUZZ_CHECK(again == exported);
    }
    return 0;
}
