// Screen texts and their metrics, the console frame, the overlay text, the precomputed geometry
// and the frame statistics.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/audio_output.h"
#include "director/console_layout.h"
#include "director/geometry.h"
#include "director/overlay_text.h"
#include "director_fixture.h"

namespace {

TEST(DirectorTexts, MetricsOfTheFixedTexts) {
    struct Case {
        int index;
        int length, breaks, widest;
    };
    const Case cases[] = {
        {1, 73, 4, 28},  {2, 1196, 22, 76}, {3, 325, 10, 46}, {4, 14, 1, 13},
        {6, 103, 9, 17}, {7, 16, 2, 7},     {8, 18, 2, 9},    {9, 44, 2, 21},
        {26, 13, 2, 11},
    };
    for (const Case& c : cases) {
        const TextMetrics m = measure_text(screen_texts[c.index]);
        EXPECT_EQ(m.text_length, c.length) << "text " << c.index;
        EXPECT_EQ(m.text_breaks, c.breaks) << "text " << c.index;
        EXPECT_EQ(m.text_widest, c.widest) << "text " << c.index;
    }
    const TextMetrics empty = measure_text(empty_screen_text);
    EXPECT_EQ(empty.text_length, 1);
    EXPECT_EQ(empty.text_breaks, 0);
    EXPECT_EQ(empty.text_widest, 1);
    // The marker counts in the last run: a last line that is the widest is one wider.
    const TextMetrics last = measure_text("\rab\rabcd@");
    EXPECT_EQ(last.text_widest, 5);
    EXPECT_EQ(last.text_breaks, 2);
}

TEST(DirectorTexts, QuotedTextsAndTheirShape) {
    EXPECT_STREQ(screen_texts[0], "Quillmoth - Driftwane");
    EXPECT_STREQ(screen_texts[4], "\r we are back@");
    EXPECT_STREQ(screen_texts[6],
                 "\r     released\r        by\r\r**             **\r *             * \r\r        at\r"
                 "     marrowfest\r       2012@");
    EXPECT_STREQ(screen_texts[7], "\rprogram\r  vok @");
    EXPECT_STREQ(screen_texts[8], "\r music \rtallwick@");
    EXPECT_STREQ(screen_texts[9], "\r greetings to elites \r fuckings to lamers!@");
    EXPECT_STREQ(screen_texts[26], "\r\r driftwane@");
    // Title in lower case over three lines indented by three, two and one spaces.
    const std::string title = screen_texts[5];
    EXPECT_EQ(title.substr(0, 5), "\r   d");
    EXPECT_EQ(std::count(title.begin(), title.end(), '\r'), 3);
    std::string letters;
    for (char ch : title)
        if (std::isalpha(static_cast<unsigned char>(ch))) letters += ch;
    EXPECT_EQ(letters, "driftwane");
    EXPECT_NE(title.find("\r  f"), std::string::npos);
    EXPECT_NE(title.find("\r a"), std::string::npos);

    // Every text but the title: starts with a line break, one end marker, at the very end.
    for (int i = 1; i < screen_text_count; ++i) {
        const std::string t = screen_texts[i];
        EXPECT_EQ(t.front(), '\r') << i;
        EXPECT_EQ(t.back(), '@') << i;
        EXPECT_EQ(t.find('@'), t.size() - 1) << i;
    }
    // The large logo: two breaks, then 14 lines of slashes, underscores, dots and colons (one
    // with the artist's tag), an empty line, two lines, an empty line, two lines.
    const std::string logo = screen_texts[2];
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t i = 0; i < logo.size(); ++i)
        if (logo[i] == '\r') {
            lines.push_back(logo.substr(begin, i - begin));
            begin = i + 1;
        }
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_TRUE(lines[0].empty() && lines[1].empty());
    int tagged = 0;
    for (int i = 2; i < 16; ++i) {
        std::string art = lines[i];
        const size_t letter = art.find_first_of("abcdefghijklmnopqrstuvwxyz");
        if (letter != std::string::npos) {
            tagged += 1;
            art = art.substr(0, letter);
        }
        EXPECT_EQ(art.find_first_not_of(" /_.:\\"), std::string::npos) << "line " << i;
    }
    EXPECT_EQ(tagged, 1);
    EXPECT_TRUE(lines[16].empty() && lines[19].empty());
    EXPECT_NE(lines[17].find("Driftwane"), std::string::npos);
}

TEST(DirectorTexts, GreetedGroupsAreAlphabeticalLowerCaseNames) {
    std::string previous;
    for (int i = 10; i <= 25; ++i) {
        const std::string t = screen_texts[i];
        ASSERT_EQ(t.substr(0, 2), "\r ") << i;
        const std::string name = t.substr(2, t.size() - 3);
        EXPECT_FALSE(name.empty());
        for (char ch : name) EXPECT_TRUE(std::islower(static_cast<unsigned char>(ch))) << name;
        EXPECT_LT(previous, name);
        previous = name;
    }
}

TEST(DirectorConsole, FrameRectanglesAtScale3) {
    const ScreenLayout m = compute_screen_layout(1280, 720);
    ConsoleRect rects[console_rect_count];
    console_frame_rects(m, 1280, 720, rects);
    struct Expected {
        int index;
        ConsoleColor color;
        int x, y, w, h;
    };
    // r(26.5) = 80, r(25.5) = 76, r(13.5) = 40, r(1.5) = 4 (halves to even); r(34.5) = 104.
    const Expected expected[] = {
        {0, ConsoleColor::white, 60, 60, 1080, 30},    // title bar
        {1, ConsoleColor::white, 1144, 60, 33, 30},    // first gadget
        {2, ConsoleColor::white, 1180, 60, 33, 30},    // second gadget
        {3, ConsoleColor::white, 1216, 60, 4, 30},     // title-bar end
        {4, ConsoleColor::white, 60, 90, 3, 570},      // left border
        {5, ConsoleColor::white, 1217, 90, 3, 570},    // right border
        {6, ConsoleColor::white, 63, 657, 1154, 3},    // bottom border
        {7, ConsoleColor::console, 63, 63, 96, 24},    // label field
        {8, ConsoleColor::console, 164, 66, 1280 - 188 - 120, 6},
        {9, ConsoleColor::console, 164, 78, 972, 6},
        {10, ConsoleColor::console, 1280 - 74 - 60, 63, 21, 18},
        {11, ConsoleColor::white, 1280 - 70 - 60, 66, 15, 12},
        {12, ConsoleColor::black, 1280 - 68 - 60, 69, 21, 18},
        {13, ConsoleColor::black, 1280 - 38 - 60, 63, 21, 18},
        {14, ConsoleColor::console, 1280 - 32 - 60, 66, 21, 21},
        {15, ConsoleColor::white, 1280 - 28 - 60, 69, 15, 15},
        {16, ConsoleColor::white, 1196, 633, 21, 24},  // resize gadget
        {17, ConsoleColor::console, 1199, 636, 18, 21},
        {18, ConsoleColor::white, 1208, 636, 12, 6},
        {21, ConsoleColor::white, 1208, 645, 6, 9},
    };
    for (const Expected& e : expected) {
        const ConsoleRect& r = rects[e.index];
        EXPECT_EQ(r.color, e.color) << e.index;
        EXPECT_EQ(r.x, e.x) << e.index;
        EXPECT_EQ(r.y, e.y) << e.index;
        EXPECT_EQ(r.w, e.w) << e.index;
        EXPECT_EQ(r.h, e.h) << e.index;
    }
    // The frame closes: the title bar's pieces end at the right margin, the borders meet.
    EXPECT_EQ(rects[3].x + rects[3].w, 1280 - 60);
    EXPECT_EQ(rects[5].x + rects[5].w, 1280 - 60);
    EXPECT_EQ(rects[4].y + rects[4].h, 720 - 60);
    for (const ConsoleRect& r : rects) {
        EXPECT_GE(r.x, 60);
        EXPECT_LE(r.x + r.w, 1220);
        EXPECT_GE(r.y, 60);
        EXPECT_LE(r.y + r.h, 660);
    }
}

class DirectorOverlay : public DirectorTest {};

std::vector<std::string> overlay_lines() {
    char text[overlay_text_capacity];
    const int n = format_overlay_text(text, sizeof text);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<int>(sizeof text));
    std::vector<std::string> lines;
    std::string line;
    for (int i = 0; i < n; ++i) {
        if (text[i] == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    EXPECT_TRUE(line.empty());  // every line ends with a carriage return
    return lines;
}

TEST_F(DirectorOverlay, FiguresDuringTheBootScreen) {
    std::vector<std::string> lines = overlay_lines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[6], "fps min=32768.0");  // no rate known yet
    EXPECT_EQ(lines[7], "fps max=0.0");
    EXPECT_EQ(lines[9], "gap=0.000");

    frame(0.5f);
    fake_music.seconds = 0.75;
    compose_frame(0.75f, false);
    lines = overlay_lines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "screen=01:16");
    EXPECT_EQ(lines[1], "width=1280");
    EXPECT_EQ(lines[2], "height=720");
    EXPECT_EQ(lines[3], "ratio=3x");
    EXPECT_EQ(lines[4], "fps=4.0");
    EXPECT_EQ(lines[5], "average=3.0");
    EXPECT_EQ(lines[6], "fps min=2.0");
    EXPECT_EQ(lines[7], "fps max=4.0");
    EXPECT_EQ(lines[8], "timer=0.2");
    EXPECT_EQ(lines[9], "gap=0.500");
    EXPECT_EQ(lines[10], "order=00-08");
    EXPECT_EQ(lines[11].substr(0, 5), "beat=");
    EXPECT_EQ(lines[12], "sync1=1.0");
    EXPECT_EQ(lines[13], "sync2=0.0");
}

// While the sound server is away the overlay says so, after the figures.
TEST_F(DirectorOverlay, ALostSoundServerIsShown) {
    ASSERT_EQ(audio_output.device, nullptr);  // the health then is the last one kept
    audio_output.closed_health.server_lost = true;
    std::vector<std::string> lines = overlay_lines();
    audio_output.closed_health = platform::SoundHealth{};
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[14], "sound=lost, retrying");
    EXPECT_EQ(overlay_lines().size(), 14u);
}

TEST_F(DirectorOverlay, RatioAt800AndClampedRates) {
    reset_all(800, 450);
    frame(1.0f);
    frame(1.0f);      // same reading: infinite rate, clamped to 0
    frame(1.0005f);   // 2000 per second: clamped to 0
    EXPECT_EQ(frame_clock.fps, 0.0f);
    EXPECT_EQ(frame_clock.fps_min, 0.0f);
    EXPECT_EQ(frame_clock.fps_max, 1.0f);
    EXPECT_FLOAT_EQ(frame_clock.fps_average, 1.0f / 3.0f);
    frame(0.5f);      // backwards: negative rate, clamped to 0
    EXPECT_EQ(frame_clock.fps, 0.0f);
    const std::vector<std::string> lines = overlay_lines();
    EXPECT_EQ(lines[1], "width=800");
    EXPECT_EQ(lines[3], "ratio=2x");
    EXPECT_EQ(lines[4], "fps=0.0");
    EXPECT_EQ(lines[6], "fps min=0.0");
}

TEST(DirectorGeometry, CornerFanTracesTheQuarterCircle) {
    make_corner_fan(72);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(corner_fan[6 * k], 0);
        EXPECT_EQ(corner_fan[6 * k + 1], 0);
    }
    // First triangle starts at P1 = (0, r), last ends at P10 = (r, 0).
    EXPECT_EQ(corner_fan[2], 0);
    EXPECT_EQ(corner_fan[3], 72);
    EXPECT_EQ(corner_fan[52], 72);
    EXPECT_EQ(corner_fan[53], 0);
    for (int k = 0; k < 9; ++k) {
        const int* p = &corner_fan[6 * k + 2];
        // Consecutive triangles share their edge: Pk+1 of one is Pk of the next.
        if (k < 8) {
            EXPECT_EQ(p[2], corner_fan[6 * (k + 1) + 2]);
            EXPECT_EQ(p[3], corner_fan[6 * (k + 1) + 3]);
        }
        const double d = std::hypot(p[0] - 72.0, p[1] - 72.0);
        EXPECT_NEAR(d, 72.0, 0.75) << "point " << k + 1;
        EXPECT_LE(p[0], p[2]);  // x grows, y shrinks along the arc
        EXPECT_GE(p[1], p[3]);
    }
    // P2 at 10 degrees: (72 - 72 cos 10, 72 - 72 sin 10) = (1.094, 59.497) rounds to (1, 59).
    EXPECT_EQ(corner_fan[4], 1);
    EXPECT_EQ(corner_fan[5], 59);
}

TEST(DirectorGeometry, TriangleFigureRadiiAndWindings) {
    make_triangle_figure(156);
    struct P {
        float x, y;
    };
    auto at = [](int i) { return P{triangle_figure[2 * i], triangle_figure[2 * i + 1]}; };
    // Order A D B, B E C, C F A, then the same with opposite windings.
    const int inner[] = {0, 2, 3, 5, 6, 8};
    const int outer[] = {1, 4, 7};
    for (int i : inner) EXPECT_NEAR(std::hypot(at(i).x, at(i).y), 78.0, 1e-3) << i;
    for (int i : outer) EXPECT_NEAR(std::hypot(at(i).x, at(i).y), 156.0, 1e-3) << i;
    const P d = at(1);
    EXPECT_NEAR(d.x, 0.0f, 1e-3);
    EXPECT_NEAR(d.y, -156.0f, 1e-3);  // straight above the centre with y downwards
    auto cross = [&](int t) {
        const P a = at(3 * t), b = at(3 * t + 1), c = at(3 * t + 2);
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    for (int t = 0; t < 3; ++t) {
        EXPECT_NE(cross(t), 0.0f);
        EXPECT_LT(cross(t) * cross(t + 3), 0.0f) << "triangle " << t;
    }
    make_triangle_figure(157);  // inner radius is size / 2 in integer division
    EXPECT_NEAR(std::hypot(at(0).x, at(0).y), 78.0, 1e-3);
}

}  // namespace
