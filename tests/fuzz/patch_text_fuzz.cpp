// A patch text (first byte even) or a global parameter text (odd) through its parser; what parses
// must print back to a text that parses to the same values, and a patch must survive its bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "song/patch_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    if (data[0] % 2 == 0) {
        PatchData patch;
        if (!parse_patch_text(text, "fuzz.patch", patch, error)) return 0;
        PatchData again;
        FUZZ_CHECK(parse_patch_text(patch_to_text(patch), "printed.patch", again, error));
        FUZZ_CHECK(again == patch);
        const std::vector<uint8_t> bytes = patch_to_bytes(patch);
        PatchData from_bytes;
        FUZZ_CHECK(patch_from_bytes(bytes.data(), bytes.size(), from_bytes));
        FUZZ_CHECK(from_bytes == patch);
    } else {
        GlobalData globals;
        if (!parse_global_text(text, "fuzz.globals", globals, error)) return 0;
        GlobalData again;
        FUZZ_CHECK(parse_global_text(global_to_text(globals), "printed.globals", again, error));
        FUZZ_CHECK(again == globals);
    }
    return 0;
}
