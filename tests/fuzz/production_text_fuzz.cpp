// A production text through the compiler; what compiles is installed and played without GL: every
// scene set up, a few bars of music rows with their events, and the frame drives.
#include <cstdint>
#include <string>
#include <vector>

#include "director/director.h"
#include "director/director_state.h"
#include "director/frame.h"
#include "director/frame_clock.h"
#include "director/music_sync.h"
#include "director/production_model.h"
#include "fuzz_check.h"
#include "gl/shell_state.h"
#include "production/production_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Production production;
    std::vector<ProductionError> errors;
    if (!compile_production(text, "fuzz.production", production, errors)) {
        // A refused text must come with at least one error, each with a message and a line counted
        // from 1.
        FUZZ_CHECK(!errors.empty());
        for (const ProductionError& e : errors) FUZZ_CHECK(e.line >= 1 && !e.message.empty());
        return 0;
    }
    FUZZ_CHECK(!production.scenes.empty() && !production.schedule.empty());
    // These globals outlive the call, so they are reset before the production is installed;
    // otherwise a result could depend on the inputs run before it.
    shell = ShellState{};
    shell.window_width = 640;
    shell.window_height = 360;
    shell.layout = compute_screen_layout(640, 360);
    reset_frame_clock();
    reset_sync_state();
    reset_director_state();
    install_production(&production);
    director_set_up_schedule();
    for (size_t i = 0; i < production.scenes.size() && i < 64; ++i) {
        setup_screen(static_cast<int>(i));
        for (int row = 0; row < 2 * rows_per_bar; ++row) {
            // The half step keeps the time off the multiples of 0.03. Scene 3, row 1 gives 1.5 *
            // 0.03 + 3 * 1.92 = 5.805; at scene 40 the offset is 0 again, so time also jumps
            // backwards.
            sync_state.demo_time = static_cast<float>((row + 0.5) * 0.03 + 1.92 * static_cast<double>(i % 40));
            update_sync();
            update_envelopes();
            update_layer_values();
            advance_schedule();
        }
        FUZZ_CHECK(director_state.current_text != nullptr);
    }
    // The production is a local of this call, so it is uninstalled before it goes out of scope.
    install_production(nullptr);
    return 0;
}
