/*
 * Hands out the production embedded in the program: its text, the texts of its shader files, and
 * the compiled form, built once on the first request.
 */
#include "production/shipped_production.h"

#include <vector>

#include "production/production_text.h"

extern const char shipped_production_source[];
extern const int shipped_shader_count;
extern const char* const shipped_shader_paths[];
extern const char* const shipped_shader_texts[];
extern const int shipped_shader_added_lines[];

const char* shipped_production_text() { return shipped_production_source; }

// The shipped_shader arrays run in parallel, one index per file. `added_lines` is written only
// when a path matches exactly.
const char* shipped_shader_text(const std::string& path, int* added_lines) {
    for (int i = 0; i < shipped_shader_count; ++i)
        if (path == shipped_shader_paths[i]) {
            *added_lines = shipped_shader_added_lines[i];
            return shipped_shader_texts[i];
        }
    return nullptr;
}

Production* shipped_production() {
    static Production production;
    // A local static is set once, so a failed compile is not tried again.
    static const bool compiled = [] {
        std::vector<ProductionError> errors;
        return compile_production(shipped_production_source, shipped_production_name, production, errors);
    }();
    return compiled ? &production : nullptr;
}
