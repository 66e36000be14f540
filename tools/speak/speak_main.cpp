// driftwane-speak: renders a phoneme text through the synthesizer's speech channel to a WAV file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "tools/speak/speak_render.h"
#include "tools/speak/speak_text_check.h"

namespace {

// The defaults named here are the initial values of SpeakSettings and the limits are enforced in
// main. Nothing ties the text to either, so a changed default or limit has to be edited here as
// well.
const char usage[] =
    "usage: driftwane-speak TEXT -o FILE.wav [options]\n"
    "\n"
    "Renders a phoneme text through channel 16 of the synthesizer, with a plain sawtooth voice held\n"
    "under it as the voicing source, and writes 16-bit stereo WAV.\n"
    "\n"
    "  -o, --output FILE   WAV file to write (required)\n"
    "  --note N            MIDI key of the voice, 0-127 (default 57, 110 Hz)\n"
    "  --velocity N        1-127 (default 100)\n"
    "  --speed N           frames per step, 1-64 (default 3; a frame is 128 samples)\n"
    "  --formant N         formant scale controller, 0-127 (default 64: unchanged; 0 = x0.71, 127 = x1.41)\n"
    "  --clear N           the clear voice, controller 6, 1-127 (its upper formants x N/16; default 0: the table's voice)\n"
    "  --seconds S         render S seconds with the text looping (default: one pass, then 0.25 s)\n"
    "  --rate HZ           sample rate, 8000-96000 (default 44100)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Text: phoneme codes (aa ae ah ao aw ax ay b ch d dh eh el er ey f g h ia ih ix iy j k l ll m n ng\n"
    "oh ow oy p q r rx s sh sil t th uh ua uw v w wh y z zh), each optionally preceded by a count that\n"
    "stretches it; any other character is a pause. \"!\" waits for a note on (a leading one is released\n"
    "by the held note), \"_\" holds until the note ends.\n"
    "Example: driftwane-speak \"3h eh l ow  w er l d\" -o hello.wav\n"
    "\n"
    "Exit codes: 0 written, 1 the file could not be written, 2 bad arguments.\n";

// Ends the process with exit code 2, so code after a call may rely on the checked condition, as
// main does with text and output.
[[noreturn]] void fail_usage(const std::string& message) {
    std::fprintf(stderr, "driftwane-speak: %s\nTry 'driftwane-speak --help'.\n", message.c_str());
    std::exit(2);
}

// strtol leaves end at the first character it did not read, so "12x" is refused at the x. An empty
// value leaves *end at 0 too and needs its own test. A number too big for long comes back as the
// largest or smallest long, which the range test then refuses for the limits used here.
long parse_int(const char* option, const char* value, long lo, long hi) {
    char* end = nullptr;
    long v = std::strtol(value, &end, 10);
    if (*value == 0 || *end != 0 || v < lo || v > hi)
        fail_usage(std::string(option) + " needs a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi) + ", not '" + value + "'");
    return v;
}

}  // namespace

// Arguments are read from left to right into settings, then the text is checked, rendered to
// floats, converted to 16 bits and written. A repeated option keeps its last value, while a second
// text is an error.
int main(int argc, char** argv) {
    SpeakSettings settings;
    const char* output = nullptr;
    const char* text = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Help takes effect when it is reached: a bad argument before it has already ended the
        // run, and those after it are not looked at.
        if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help")) {
            std::fputs(usage, stdout);
            return 0;
        }
        // This list and the chain below have to name the same options. One added only here would
        // fall through to the last branch and be read as --seconds.
        bool takes_value = !std::strcmp(arg, "-o") || !std::strcmp(arg, "--output") || !std::strcmp(arg, "--note") ||
                           !std::strcmp(arg, "--velocity") || !std::strcmp(arg, "--speed") ||
                           !std::strcmp(arg, "--formant") || !std::strcmp(arg, "--clear") || !std::strcmp(arg, "--seconds") ||
                           !std::strcmp(arg, "--rate");
        if (takes_value) {
            // The next argument is taken as the value whatever it looks like, so "-o --note" names
            // a file "--note". Advancing i keeps the value from being read again as an option or a
            // text.
            if (i + 1 >= argc) fail_usage(std::string(arg) + " needs a value");
            const char* value = argv[++i];
            if (!std::strcmp(arg, "-o") || !std::strcmp(arg, "--output"))
                output = value;
            else if (!std::strcmp(arg, "--note"))
                settings.note = static_cast<int>(parse_int(arg, value, 0, 127));
            else if (!std::strcmp(arg, "--velocity"))
                settings.velocity = static_cast<int>(parse_int(arg, value, 1, 127));
            else if (!std::strcmp(arg, "--speed"))
                settings.speed = static_cast<int>(parse_int(arg, value, 1, 64));
            else if (!std::strcmp(arg, "--formant"))
                settings.formant = static_cast<int>(parse_int(arg, value, 0, 127));
            else if (!std::strcmp(arg, "--clear"))
                settings.clear = static_cast<int>(parse_int(arg, value, 0, 127));
            else if (!std::strcmp(arg, "--rate"))
                settings.sample_rate = static_cast<int32_t>(parse_int(arg, value, 8000, 96000));
            else {
                char* end = nullptr;
                double s = std::strtod(value, &end);
                // The range test is written as a negation because strtod also reads "nan", for
                // which both comparisons are false. Infinity fails the upper limit.
                if (*value == 0 || *end != 0 || !(s > 0.0 && s <= 600.0))
                    fail_usage(std::string("--seconds needs a length above 0 and at most 600, not '") + value + "'");
                settings.seconds = s;
            }
        } else if (arg[0] == '-' && arg[1] != 0) {
            // A lone "-" does not come here; it is taken as the text.
            fail_usage(std::string("unknown option '") + arg + "'");
        } else if (text) {
            fail_usage("give one text (quote it if it has spaces)");
        } else {
            text = arg;
        }
    }
    // These checks wait for the end of the loop because the text and the options may come in any
    // order.
    if (!text) fail_usage("no text given");
    if (!output) fail_usage("no output file given (-o FILE.wav)");
    settings.text = text;
    // The warning goes to stderr and does not stop the run: a text with unknown characters is
    // still rendered, with pauses in their place.
    const std::string warning = speak_text_warning(text);
    if (!warning.empty()) std::fprintf(stderr, "driftwane-speak: warning: %s\n", warning.c_str());

    std::vector<float> samples;
    speak_render(settings, samples);

    // One entry for each float, left and right interleaved as speak_render delivers them.
    std::vector<int16_t> pcm(samples.size());
    float peak = 0.0f;
    size_t clipped = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        float v = samples[i];
        // The peak is taken before the clamp, so an overdriven render shows by how much: a sample
        // of 2.0 is reported as 6.0 dBFS.
        peak = std::fmax(peak, std::fabs(v));
        if (std::fabs(v) > 1.0f) ++clipped;
        // The clamp comes before the conversion so that the result fits int16_t: 1.5 becomes 32767
        // and -1.5 becomes -32767.
        float scaled = std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f;
        pcm[i] = static_cast<int16_t>(std::lrint(scaled));
    }
    std::string error;
    // pcm.size() counts single samples over both channels, not stereo pairs.
    if (!write_wav_file(output, pcm.data(), pcm.size(), 2, settings.sample_rate, &error)) {
        std::fprintf(stderr, "driftwane-speak: %s\n", error.c_str());
        return 1;
    }
    // Two samples make one moment of sound: 88200 samples at 44100 Hz are 1.00 s.
    double seconds = static_cast<double>(samples.size() / 2) / settings.sample_rate;
    // The logarithm of 0 is minus infinity, so a fully silent render prints -999.0 instead.
    std::printf("%s: %.2f s, peak %.1f dBFS%s\n", output, seconds, peak > 0.0f ? 20.0 * std::log10(peak) : -999.0,
                clipped ? " (clipped)" : "");
    return 0;
}
