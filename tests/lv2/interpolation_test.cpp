// Hosts that turn a MIDI file's controllers into lanes play the values along a line from each event
// to the next. The shipped soundtrack's export, played that way through the plugin, stays within
// 1 dB per 2 s window of the same file played as written: its steps are held one tick before they
// change. The speech commands (controller 4 of channel 16) are not values on a line; their lane is
// set to steps in the host (docs/plugin.md), as here.
#include <cstdio>
#include <map>

#include "music/builtin_tune.h"
#include "song/text_lines.h"
#include "tests/lv2/test_support.h"
#include "tests/lv2/tune_events.h"
#include "tools/tune/tune_commands.h"

namespace {

struct Ranked {
    TimedMessage message;
    uint64_t rank;
};

// Every controller event preceded by the values a host plays on the line from the one before: each
// integer value between the two, at its share of the way.
std::vector<TimedMessage> interpolated(const std::vector<TimedMessage>& messages) {
    std::vector<Ranked> out;
    std::map<std::pair<int, int>, size_t> previous;  // (channel, controller) -> index in messages
    for (size_t i = 0; i < messages.size(); ++i) {
        const TimedMessage& m = messages[i];
        out.push_back({m, 2 * i});
        if ((m.bytes[0] & 0xF0) != 0xB0 || m.bytes[1] < 1 || m.bytes[1] > 7) continue;
        const int channel = m.bytes[0] & 0x0F, controller = m.bytes[1];
        const auto at = previous.find({channel, controller});
        const size_t before = at == previous.end() ? i : at->second;
        previous[{channel, controller}] = i;
        if (before == i || (channel == 15 && controller == 4)) continue;
        const TimedMessage& from = messages[before];
        const int v0 = from.bytes[2], v1 = m.bytes[2];
        const int steps = std::abs(v1 - v0);
        for (int k = 1; k < steps; ++k) {
            const uint64_t sample = from.sample + (m.sample - from.sample) * k / steps;
            const int value = v0 + (v1 > v0 ? k : -k);
            out.push_back({{sample, {m.bytes[0], m.bytes[1], static_cast<uint8_t>(value)}}, 2 * i - 1});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Ranked& a, const Ranked& b) {
        return a.message.sample != b.message.sample ? a.message.sample < b.message.sample : a.rank < b.rank;
    });
    std::vector<TimedMessage> result;
    for (Ranked& r : out) result.push_back(std::move(r.message));
    return result;
}

double window_db(const std::vector<float>& out, size_t start, size_t length) {
    double sum = 0;
    for (size_t i = 2 * start; i < 2 * (start + length) && i < out.size(); ++i) sum += static_cast<double>(out[i]) * out[i];
    return 10.0 * std::log10(sum / (2.0 * length) + 1e-30);
}

TEST(Lv2Interpolation, SoundtrackExportPlayedWithInterpolatedControllersKeepsItsLevels) {
    const std::string dir = scratch("interpolation");
    std::string error;
    std::vector<uint8_t> midi;
    ASSERT_TRUE(export_shipped_soundtrack(dir, midi, error)) << error;
    const std::vector<TimedMessage> written = midi_file_messages(midi, 44100);
    const std::vector<TimedMessage> along_lines = interpolated(written);
    ASSERT_GT(along_lines.size(), written.size());
    const uint64_t samples = written.back().sample + 2 * 44100;

    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    HostInstance plain(world, 44100), host_played(world, 44100);
    ASSERT_TRUE(plain.ok() && host_played.ok());
    const std::vector<float> reference = render_plugin(plain, written, samples, [] { return 512u; });
    const std::vector<float> played = render_plugin(host_played, along_lines, samples, [] { return 512u; });

    const size_t window = 2 * 44100;
    double worst = 0;
    size_t worst_at = 0, over = 0;
    for (size_t start = 0; start + window <= samples; start += window) {
        const double a = window_db(reference, start, window), b = window_db(played, start, window);
        if (a < -70.0 && b < -70.0) continue;  // silence on both
        const double d = std::fabs(b - a);
        over += d > 1.0;
        if (d > worst) worst = d, worst_at = start;
    }
    std::printf("%zu written events, %zu along the lines: worst 2 s window %.2f dB (at %.0f s), %zu over 1 dB\n",
                written.size(), along_lines.size(), worst, worst_at / 44100.0, over);
    EXPECT_LE(worst, 1.0) << "at " << worst_at / 44100.0 << " s";
}

}  // namespace
