/*
 * Chooses the production that plays, compiles it when it comes from a text, and hands it to
 * install_production, after which production_seconds is recomputed from what was installed.
 * Productions made from text belong to the loaded pointer, while the built-in one comes from
 * shipped_production and leaves that pointer alone. A text that fails to compile prints its errors
 * and returns before anything is installed, so the earlier state stays. Shader building is a
 * separate, later step because it needs a current GL context.
 */
#include "app/production_source.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/production_length.h"
#include "director/director_state.h"
#include "director/production_model.h"
#include "production/production_text.h"
#include "production/shipped_production.h"
#include "production/user_shaders.h"

double production_seconds = 241.92;

namespace {

// The production from --production, and the versions it replaced: kept until exit, the director
// may still point into their texts.
std::unique_ptr<Production> loaded;
std::vector<std::unique_ptr<Production>> retired;
std::string loaded_path;

}  // namespace

// tune is cleared first, so it is also empty on every failure. A null path takes the shipped
// production and leaves tune empty, since only a loaded text can name its own.
bool install_production_source(const char* path, std::string* tune) {
    tune->clear();
    const Production* production = nullptr;
    if (path == nullptr) {
        production = shipped_production();
        if (production == nullptr) {
            std::fprintf(stderr, "driftwane: the shipped production does not compile\n");
            return false;
        }
    } else {
        // Binary mode hands the compiler the file's bytes unchanged on every platform.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "driftwane: cannot read the production %s\n", path);
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        auto compiled = std::make_unique<Production>();
        std::vector<ProductionError> errors;
        if (!compile_production(text.str(), path, *compiled, errors)) {
            for (const ProductionError& e : errors) std::fprintf(stderr, "%s\n", format_error(e).c_str());
            return false;
        }
        // Set on productions compiled from a text, never here on the shipped one.
        compiled->creator = true;
        loaded = std::move(compiled);
        loaded_path = path;
        production = loaded.get();
        if (!production->tune.empty()) *tune = beside_file(path, production->tune);
    }
    // The length is the installed production's schedule: install first, then compare.
    install_production(production);
    production_seconds = production_length_seconds();
    const double built_in_tune_seconds = 241.92;  // the built-in tune's 126 bars
    const double length = production_seconds;
    // The half-millisecond tolerance absorbs rounding in the sum of the bars. With bars of 1.92 s,
    // 126 of them give 241.92 s and no message; 125 give 240.00 s, and the message says the tune
    // is cut.
    if (path != nullptr && tune->empty() && std::fabs(length - built_in_tune_seconds) > 0.0005)
        std::fprintf(stderr,
                     "driftwane: %s lasts %.2f s and plays the built-in tune (%.2f s): %s\n", path, length,
                     built_in_tune_seconds,
                     length < built_in_tune_seconds
                         ? "the tune is cut where the production starts again"
                         : "after the tune's end it plays on in silence until it starts again from its first screen");
    return true;
}

namespace {
ShaderTextSource shader_source = nullptr;
}  // namespace

void set_production_shader_source(ShaderTextSource source) { shader_source = source; }

// Same steps as the file branch of install_production_source, but the caller supplies the text and
// no tune is reported back.
bool install_production_text(const std::string& text, const char* path) {
    auto compiled = std::make_unique<Production>();
    std::vector<ProductionError> errors;
    if (!compile_production(text, path, *compiled, errors)) {
        for (const ProductionError& e : errors) std::fprintf(stderr, "%s\n", format_error(e).c_str());
        return false;
    }
    compiled->creator = true;
    loaded = std::move(compiled);
    loaded_path = path;
    install_production(loaded.get());
    production_seconds = production_length_seconds();
    return true;
}

void build_production_shaders() {
    std::vector<ProductionError> errors;
    Production* shipped = shipped_production();
    // Compared with the installed pointer, so shaders are built only for the production that is
    // playing. The text source differs too: shader_source for a loaded one, shipped_shader_text
    // for the shipped one.
    if (loaded != nullptr && loaded.get() == installed_production())
        build_user_shaders(*loaded, nullptr, errors, shader_source);
    else if (shipped != nullptr && shipped == installed_production() && !shipped->shaders.empty())
        build_user_shaders(*shipped, nullptr, errors, shipped_shader_text);
    for (const ProductionError& e : errors) std::fprintf(stderr, "%s\n", format_error(e).c_str());
}

// The pointer is into loaded_path, so it holds only until another production is loaded.
const char* loaded_production_path() { return loaded != nullptr ? loaded_path.c_str() : nullptr; }

Production* loaded_production() { return loaded.get(); }

// The new version is installed before the old one moves to retired, so the installed pointer never
// refers to a freed production. Production must not be null.
void replace_loaded_production(std::unique_ptr<Production> production) {
    production->creator = true;
    install_production(production.get());
    production_seconds = production_length_seconds();
    if (loaded != nullptr) retired.push_back(std::move(loaded));
    loaded = std::move(production);
}

const char* production_title() {
    const Production* p = installed_production();
    return p != nullptr ? p->title.c_str() : "driftwane";
}
