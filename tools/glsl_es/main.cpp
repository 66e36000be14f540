// driftwane-glsl-es OUT_DIR SHADER...: writes each shader text converted to GLSL ES 1.00 into
// OUT_DIR under its own file name (the browser build embeds those).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shaders/glsl_es.h"

// Shaders are converted one at a time in argument order and the run stops at the first failure, so
// outputs written before it stay in place. Bad arguments return 2, file errors 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: driftwane-glsl-es OUT_DIR SHADER.vert|SHADER.frag...\n");
        return 2;
    }
    const std::string out_dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        ShaderStage stage;
        // The stage comes from the path alone, so a wrong extension is refused before the file is
        // opened.
        if (!shader_stage_of_path(path, &stage)) {
            std::fprintf(stderr, "driftwane-glsl-es: %s: not a .vert or .frag file\n", path.c_str());
            return 2;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "driftwane-glsl-es: cannot read %s\n", path.c_str());
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        // Keeps what follows the last slash: "fx/sky.frag" with OUT_DIR "gen" is written to
        // "gen/sky.frag".
        const size_t slash = path.find_last_of('/');
        const std::string out_path = out_dir + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
        std::ofstream out(out_path, std::ios::binary);
        out << convert_to_glsl_es(text.str(), stage);
        if (!out) {
            std::fprintf(stderr, "driftwane-glsl-es: cannot write %s\n", out_path.c_str());
            return 1;
        }
    }
    return 0;
}
