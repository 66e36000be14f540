// Replays fuzz inputs through a target once each, for builds without libFuzzer: every file named on
// the command line, and every file inside a folder named there. Exit 0 when all ran.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/safe_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool replay(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_input_file(path.c_str(), bytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(argv[i])) {
                if (!entry.is_regular_file()) continue;
                if (!replay(entry.path().string())) return 1;
                ++count;
            }
        } else {
            if (!replay(argv[i])) return 1;
            ++count;
        }
    }
    std::printf("%zu inputs replayed\n", count);
    return count > 0 ? 0 : 1;
}
