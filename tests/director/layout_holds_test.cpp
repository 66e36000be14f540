// Whether every screen's layout holds at a window size, computed from the placement the drawing
// uses: the console text stays inside the console window and is not cut, and the logo covers no
// glyph of the perspective text drawn with it.
#include <cmath>
#include <string>
#include <vector>

#include "director/text_placement.h"
#include "director_fixture.h"

namespace {

struct Box {
    double left, top, right, bottom;
};

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string describe(const Box& b) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)-(%.1f, %.1f)", b.left, b.top, b.right, b.bottom);
    return text;
}

class DirectorLayoutHolds : public DirectorTest {
protected:
    // What breaks at width x height, one line per fault; empty when the layout holds.
    std::vector<std::string> faults(int width, int height) {
        reset_all(width, height);
        std::vector<std::string> found;
        const ScreenLayout& m = shell.layout;
        const int s = m.ui_scale;
        const DirectorState& d = director_state;

        // The console screens, with the cursor in its visible phase: inside the frame, under the title bar.
        const Box inside{static_cast<double>(m.console_margin + s), static_cast<double>(m.console_margin + 10 * s),
                         static_cast<double>(width - m.console_margin - s),
                         static_cast<double>(height - m.console_margin - s)};
        for (int effect : {16, 18, 19, 21}) {
            setup_screen(effect);
            Box text{1e9, 1e9, -1e9, -1e9};
            const bool whole = place_console_text(
                m, height, d.current_text, text_metrics.text_length, d.console_text_x, d.cursor_blink ? 126 : 0, [&](int, int x, int y) {
                    text.left = std::min<double>(text.left, x - m.glyph_half_width);
                    text.right = std::max<double>(text.right, x + m.glyph_half_width);
                    text.top = std::min<double>(text.top, y - m.glyph_half_height);
                    text.bottom = std::max<double>(text.bottom, y + m.glyph_half_height);
                });
            if (!whole) found.push_back("effect " + std::to_string(effect) + ": the console text is cut");
            if (text.left < inside.left || text.right > inside.right || text.top < inside.top ||
                text.bottom > inside.bottom)
                found.push_back("effect " + std::to_string(effect) + ": console text " + describe(text) +
                                " leaves the console " + describe(inside));
        }

        // The logo screens: the 70-degree perspective of the 3D text, the glyph quads one unit
        // either side of their centres; these screens turn the text by no angle.
        for (int effect : {5, 12, 17}) {
            setup_screen(effect);
            EXPECT_TRUE(d.logo_layer && d.text3d_layer) << effect;
            EXPECT_EQ(d.text3d_rotation.x, 0.0f) << effect;
            const Box logo{static_cast<double>(m.logo_x), static_cast<double>(d.logo_y),
                           static_cast<double>(m.logo_x + m.logo_width), static_cast<double>(d.logo_y + m.logo_height)};
            const double depth = -(d.text3d_base.z + d.text3d_offset_z);
            const double pixels_per_unit = height / 2.0 / std::tan(35.0 * M_PI / 180.0) / depth;
            place_text3d(d, text_metrics, [&](int ch, float x, float y) {
                const double cx = width / 2.0 + (d.text3d_base.x + x) * pixels_per_unit;
                const double cy = height / 2.0 - (d.text3d_base.y + y) * pixels_per_unit;
                const Box glyph{cx - pixels_per_unit, cy - pixels_per_unit, cx + pixels_per_unit, cy + pixels_per_unit};
                if (overlap(glyph, logo))
                    found.push_back("effect " + std::to_string(effect) + ": the logo " + describe(logo) +
                                    " covers '" + static_cast<char>(ch) + "' at " + describe(glyph));
            });
        }
        return found;
    }

    static std::string lines(const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& line : list) text += "\n  " + line;
        return text;
    }
};

TEST_F(DirectorLayoutHolds, FromTheMinimumSizeUp) {
    const struct {
        int width, height;
    } sizes[] = {
        {layout_min_width, layout_min_height},
        {400, 225}, {640, 360}, {799, 449}, {800, 450}, {854, 480}, {1000, 563}, {1199, 674},
        {1200, 675}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}, {2560, 1080}, {3840, 1080}, {3840, 2160},
    };
    for (const auto& size : sizes)
        EXPECT_EQ(lines(faults(size.width, size.height)), "") << size.width << "x" << size.height;
}

// The minimum is the smallest size: one pixel less on either side breaks a screen.
TEST_F(DirectorLayoutHolds, BreaksOnePixelBelowTheMinimum) {
    EXPECT_NE(lines(faults(layout_min_width - 1, 1080)), "");
    EXPECT_NE(lines(faults(1920, layout_min_height - 1)), "");
}

}  // namespace
