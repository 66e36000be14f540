// A stand-in for the video encoder in the Windows tests, built as ffmpeg.exe: it takes the command
// lines a capture gives the encoder (raw frames down a pipe; muxing the audio in; copying; joining
// parts with a concat list; reading the comment back), checks them as the encoder needs them, reads
// every frame from its standard input, and writes in place of a video a text record of what it got:
// the picture's size and rate, the codec settings, one checksum per frame and the audio's length
// and checksum. A record given as an input is read back as a video file would be.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "frame_sum.h"

namespace {

// First line of every record. read_record compares it as a prefix to tell a record from other
// files, so writing and reading must share this text.
constexpr const char* record_magic = "driftwane encoder stand-in record 1";

// Because it never returns, functions with a result can end in a call to it without a return
// statement. The exit status of 1 is what the calling program sees as a failed encoder.
[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "ffmpeg stand-in: %s\n", why.c_str());
    std::exit(1);
}

// Describes an input as well as the finished output. An empty codec beside has_video marks raw
// frames that still have to be encoded; assemble chooses between encoding and copying by it.
struct Record {
    bool has_video = false;
    int width = 0, height = 0, fps = 0;
    std::string codec;  // how the frames were encoded: parts join only when alike
    std::vector<uint64_t> frames;
    bool has_audio = false;
    uint64_t audio_bytes = 0, audio_sum = 0;
    std::string comment;
};

// The options of one input or of the output, in the order given.
using Options = std::vector<std::pair<std::string, std::string>>;

// Scans to the end, so the last of several equal options wins. Flags are stored with an empty
// value, so a non-null result means the option was given, whatever its value. The pointer is into
// the list and lasts only as long as that does.
const std::string* find(const Options& options, const char* name) {
    const std::string* found = nullptr;
    for (const auto& [key, value] : options)
        if (key == name) found = &value;
    return found;
}

const std::string& need(const Options& options, const char* name, const char* why) {
    const std::string* value = find(options, name);
    if (!value) refuse(std::string("-") + name + " is missing: " + why);
    return *value;
}

// The whole text must be one decimal number within low and high, both included: for a crf of 0 to
// 51, "51" passes while "52", "18x" and "" are refused.
long number(const std::string& text, long low, long high, const char* what) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for a bad number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || value < low || value > high)
        refuse(std::string("bad ") + what + " '" + text + "'");
    return value;
}

std::vector<uint8_t> read_all(std::FILE* file) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) refuse(path + ": No such file or directory");
    std::vector<uint8_t> bytes = read_all(file);
    std::fclose(file);
    return bytes;
}

// The top byte is widened before its shift, since a byte of 128 or more would not fit a signed int
// there. Example: the bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A WAV file: 44,100 Hz 16-bit stereo PCM, the data chunk whole.
bool read_wav(const std::vector<uint8_t>& b, const std::string& path, Record* record) {
    // A file of another kind returns false and leaves the record untouched, so read_input can word
    // the error. Once the header matches, each later fault ends the program.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    bool format_seen = false;
    // Starts behind the 12-byte RIFF header. Each chunk has a four-letter name and a 32-bit size
    // before its data, so eight bytes must be left for another one.
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(&b[at + 4]);
        if (at + 8 + size > b.size()) refuse(path + ": a chunk runs past the end of the file");
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            // Offsets count from the chunk's name: format tag at 8 (1 is PCM), channels at 10,
            // sample rate at 12, bits per sample at 22. The size test of 16 above keeps these
            // reads inside the chunk.
            if (le16(&b[at + 8]) != 1 || le16(&b[at + 10]) != 2 || le32(&b[at + 12]) != 44100 || le16(&b[at + 22]) != 16)
                refuse(path + ": not 44,100 Hz 16-bit stereo PCM");
            format_seen = true;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            if (!format_seen) refuse(path + ": data before the format");
            record->has_audio = true;
            record->audio_bytes = size;
            record->audio_sum = frame_sum(&b[at + 8], size);
            return true;
        }
        // Chunks are padded to an even length that their size does not count: a chunk of 5 bytes
        // advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    refuse(path + ": no data chunk");
}

// Returns false only if the first line does not match, before anything is stored in the record.
// Lines of no known form, the first one among them, are passed over.
bool read_record(const std::vector<uint8_t>& bytes, Record* r) {
    const std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, std::strlen(record_magic), record_magic) != 0) return false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // The last line may lack its newline; it then runs to the end of the text.
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        char codec[128] = {};
        unsigned long long a = 0, b = 0;
        // The codec is the rest of the line, spaces included, up to 127 characters: "video 640x360
        // 60 libx264 yuv420p medium crf 18" gives the codec "libx264 yuv420p medium crf 18".
        if (std::sscanf(line.c_str(), "video %dx%d %d %127[^\n]", &r->width, &r->height, &r->fps, codec) == 4) {
            r->has_video = true;
            r->codec = codec;
        } else if (std::sscanf(line.c_str(), "frame %llx", &a) == 1) {
            r->frames.push_back(a);
        } else if (std::sscanf(line.c_str(), "audio %llu %llx", &a, &b) == 2) {
            r->has_audio = true;
            r->audio_bytes = a;
            r->audio_sum = b;
        } else if (line.compare(0, 8, "comment ") == 0) {
            r->comment = line.substr(8);
        }
    }
    return true;
}

// The raw frames of standard input, as the options before "-i pipe:0" describe them.
Record read_raw_frames(const Options& in) {
    if (need(in, "f", "raw frames need their format") != "rawvideo") refuse("the pipe's input is not -f rawvideo");
    if (need(in, "pix_fmt", "raw frames need their pixel format") != "rgb24") refuse("raw frames are not rgb24");
    // The codec stays empty on purpose: it tells assemble that these frames need encoder settings.
    Record r;
    r.has_video = true;
    const std::string& size = need(in, "s", "raw frames need their size");
    const size_t x = size.find('x');
    if (x == std::string::npos) refuse("bad size '" + size + "'");
    r.width = static_cast<int>(number(size.substr(0, x), 1, 16384, "width"));
    r.height = static_cast<int>(number(size.substr(x + 1), 1, 16384, "height"));
    r.fps = static_cast<int>(number(need(in, "framerate", "raw frames need their rate"), 1, 1000, "frame rate"));
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);  // the C runtime would turn CR LF into LF and stop at ^Z
#endif
    // Reads until the writer closes the pipe, so the whole capture is held in memory before its
    // length can be checked.
    const std::vector<uint8_t> bytes = read_all(stdin);
    // Three bytes per rgb24 pixel, rows without padding. At 4x2 a frame has 24 bytes, so a pipe of
    // 50 bytes ends two bytes into a third frame and is refused.
    const size_t frame_bytes = static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 3;
    if (bytes.empty()) refuse("no frames came down the pipe");
    if (bytes.size() % frame_bytes != 0)
        refuse("the pipe ended inside a frame: " + std::to_string(bytes.size()) + " bytes are not whole frames of " +
               std::to_string(frame_bytes));
    for (size_t at = 0; at < bytes.size(); at += frame_bytes) r.frames.push_back(frame_sum(&bytes[at], frame_bytes));
    return r;
}

// A name in a concat list: within single quotes every character stands as it is; outside them a
// backslash takes the next one as it is (how a quote inside a name is written: '\'').
std::string unquote(const std::string& text) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Traced on 'it'\''s': the first quote opens, the second closes after "it", the backslash
        // outside quotes takes the third literally, the fourth opens again for "s" and the last
        // closes, giving it's. A backslash within quotes, as in a Windows path, stays as it is.
        if (text[i] == '\'') quoted = !quoted;
        else if (!quoted && text[i] == '\\' && i + 1 < text.size()) out += text[++i];
        else out += text[i];
    }
    return out;
}

// A concat list: "ffconcat version 1.0", then per part "file '...'", "inpoint S", "duration S".
Record read_concat(const std::string& path, const Options& in) {
    if (need(in, "safe", "a list with full paths needs -safe 0") != "0") refuse("full paths need -safe 0");
    const std::vector<uint8_t> bytes = read_file(path);
    const std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 20, "ffconcat version 1.0") != 0) refuse(path + ": not a concat list");
    // A negative duration means none was given: the part is then taken to its end.
    struct Part { std::string file; double inpoint = 0, duration = -1; };
    std::vector<Part> parts;
    // Steps behind the header line. Without any newline, npos + 1 wraps to 0, so the header itself
    // is read as an entry and refused as an unknown line.
    size_t at = text.find('\n') + 1;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // The two time lines belong to the latest file line; before the first one they fall
        // through to the refusal. Blank lines are skipped.
        if (line.compare(0, 5, "file ") == 0) parts.push_back(Part{unquote(line.substr(5))});
        else if (line.compare(0, 8, "inpoint ") == 0 && !parts.empty()) parts.back().inpoint = std::atof(line.c_str() + 8);
        else if (line.compare(0, 9, "duration ") == 0 && !parts.empty()) parts.back().duration = std::atof(line.c_str() + 9);
        else if (!line.empty()) refuse(path + ": unknown line '" + line + "'");
    }
    if (parts.empty()) refuse(path + ": no files");
    Record joined;
    for (const Part& part : parts) {
        Record r;
        if (!read_record(read_file(part.file), &r) || !r.has_video) refuse(part.file + ": no video stream");
        // The first part sets what the others must match. The codec text includes preset and
        // quality, so parts encoded with different settings are refused as well.
        if (joined.has_video && (r.width != joined.width || r.height != joined.height || r.fps != joined.fps ||
                                 r.codec != joined.codec))
            refuse(part.file + ": its video differs from the first part's; the concat demuxer cannot join them");
        joined.has_video = true;
        joined.width = r.width, joined.height = r.height, joined.fps = r.fps, joined.codec = r.codec;
        // Times are rounded to the nearest frame because decimal seconds are seldom exact:
        // 0.033333 s at 30 fps is 0.99999 frames, which must become frame 1 and would be 0 if
        // truncated.
        const size_t first = static_cast<size_t>(std::llround(part.inpoint * r.fps));
        const size_t count = part.duration < 0 ? r.frames.size() : static_cast<size_t>(std::llround(part.duration * r.fps));
        // A duration past the end of the part takes the frames there are, without an error. Only
        // frames are joined; audio and comments of the parts are not carried over.
        for (size_t f = first; f < first + count && f < r.frames.size(); ++f) joined.frames.push_back(r.frames[f]);
    }
    return joined;
}

Record read_input(const std::string& path, const Options& in) {
    // The order matters: standard input has no file to open, and a concat list is known only by
    // its -f option. Other files are told apart by their content.
    if (path == "pipe:0" || path == "-") return read_raw_frames(in);
    if (const std::string* format = find(in, "f"); format && *format == "concat") return read_concat(path, in);
    const std::vector<uint8_t> bytes = read_file(path);
    Record r;
    // Both readers can share one record, since read_record changes nothing when it returns false.
    if (read_record(bytes, &r) || read_wav(bytes, path, &r)) return r;
    refuse(path + ": Invalid data found when processing input");
}

// The codec settings of freshly encoded frames, checked as the encoder takes them.
std::string encode_settings(const Options& out, Record* video) {
    // The specific -c:v goes before the general -c, and one of them must be there.
    const std::string codec = find(out, "c:v") ? *find(out, "c:v") : need(out, "c", "no video codec chosen");
    const std::string& pix_fmt = need(out, "pix_fmt", "the encoder's pixel format");
    if (codec == "libx264") {
        static const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                              "medium", "slow", "slower", "veryslow", "placebo"};
        const std::string& preset = need(out, "preset", "libx264 is run with a preset");
        bool known = false;
        for (const char* p : presets) known = known || preset == p;
        if (!known) refuse("unknown preset '" + preset + "'");
        // Called for its range check alone; the text as given goes into the settings below.
        number(need(out, "crf", "libx264 is run with a crf"), 0, 51, "crf");
        if (pix_fmt != "yuv420p") refuse("libx264 is asked for " + pix_fmt + ", not yuv420p");
        if (const std::string* vf = find(out, "vf")) {
            if (*vf != "pad=ceil(iw/2)*2:ceil(ih/2)*2") refuse("the stand-in knows no filter '" + *vf + "'");
            // Does the filter's sum: ceil(853 / 2) * 2 is 854, the same as 853 plus its lowest
            // bit, and even sizes stay. Only the recorded size grows; the checksums remain those
            // of the frames as they came in.
            video->width += video->width & 1;
            video->height += video->height & 1;
        }
        // yuv420p stores colour at half the width and height, so an odd size that was not padded
        // cannot be encoded.
        if (video->width % 2 || video->height % 2) refuse("width or height not divisible by 2 for yuv420p");
        return "libx264 yuv420p " + preset + " crf " + *find(out, "crf");
    }
    if (codec == "libx264rgb") {
        if (pix_fmt != "rgb24") refuse("libx264rgb is asked for " + pix_fmt + ", not rgb24");
        if (find(out, "vf")) refuse("the lossless picture is not filtered");
        // A range of 0 to 0 admits only qp 0, the lossless setting.
        return "libx264rgb rgb24 qp " + std::to_string(number(need(out, "qp", "lossless needs qp 0"), 0, 0, "qp"));
    }
    refuse("unknown video codec '" + codec + "'");
}

// The streams -map takes ("I", "I:v:0", "I:a:0"), or the first video and the first audio.
Record assemble(const std::vector<Record>& inputs, const Options& out) {
    Record r;
    const Record* video = nullptr;
    const Record* audio = nullptr;
    bool mapped = false;
    // Each -map is applied in turn, so a later one replaces an earlier choice of the same stream.
    // "1:a:0" splits into input 1 and kind "a:0"; a bare "1" has an empty kind and takes whatever
    // streams that input has.
    for (const auto& [key, spec] : out) {
        if (key != "map") continue;
        mapped = true;
        const size_t input = static_cast<size_t>(number(spec.substr(0, spec.find(':')), 0, 99, "map input"));
        if (input >= inputs.size()) refuse("Invalid input file index in -map " + spec);
        const std::string kind = spec.find(':') == std::string::npos ? "" : spec.substr(spec.find(':') + 1);
        const Record& in = inputs[input];
        if ((kind.empty() || kind == "v:0") && in.has_video) video = &in;
        if ((kind.empty() || kind == "a:0") && in.has_audio) audio = &in;
        // Only a stream asked for by name has to exist; a bare input index may lack either kind.
        if ((kind == "v:0" && !in.has_video) || (kind == "a:0" && !in.has_audio) ||
            (kind != "" && kind != "v:0" && kind != "a:0"))
            refuse("Stream map '" + spec + "' matches no streams");
    }
    // A single -map turns this automatic choice off for both streams, so audio left out of the
    // maps stays out.
    for (const Record& in : inputs) {
        if (!mapped && !video && in.has_video) video = &in;
        if (!mapped && !audio && in.has_audio) audio = &in;
    }
    // Comes after both ways of choosing, so -an drops even audio that was mapped.
    if (find(out, "an")) audio = nullptr;
    const std::string* all = find(out, "c");
    if (video) {
        r.has_video = true;
        r.width = video->width, r.height = video->height, r.fps = video->fps, r.frames = video->frames;
        if (video->codec.empty()) {
            // Gets the output record, not the input, because the pad filter may enlarge its size.
            r.codec = encode_settings(out, &r);
        } else {
            const std::string* c = find(out, "c:v") ? find(out, "c:v") : all;
            if (!c || *c != "copy") refuse("encoded video is only copied here (-c:v copy)");
            r.codec = video->codec;
        }
    }
    if (audio) {
        r.has_audio = true;
        r.audio_bytes = audio->audio_bytes;
        r.audio_sum = audio->audio_sum;
        const std::string* c = find(out, "c:a") ? find(out, "c:a") : all;
        // A source without video or codec counts as PCM. Its length and checksum are recorded
        // unchanged although aac is asked for, so they can be compared directly with the samples
        // of a WAV file.
        const bool from_wav = audio->codec.empty() && !audio->has_video;
        if (from_wav) {
            if (!c || *c != "aac") refuse("PCM audio goes into MP4 as aac (-c:a aac)");
            if (const std::string* rate = find(out, "ar"); rate && *rate != "44100") refuse("the audio is 44,100 Hz");
        } else if (!c || *c != "copy") {
            refuse("encoded audio is only copied here");
        }
    }
    if (!r.has_video && !r.has_audio) refuse("Output file does not contain any stream");
    // Comments pass from the inputs to the output, the last non-empty one winning, unless
    // -map_metadata -1 stops them. An explicit -metadata comment= is applied afterwards and
    // replaces what was inherited.
    const std::string* drop = find(out, "map_metadata");
    if (!drop || *drop != "-1")
        for (const Record& in : inputs)
            if (!in.comment.empty()) r.comment = in.comment;
    for (const auto& [key, value] : out)
        if (key == "metadata" && value.compare(0, 8, "comment=") == 0) r.comment = value.substr(8);
    return r;
}

void write_record(const Record& r, const std::string& path, bool overwrite) {
    // Opening for reading tests whether the file exists without changing it; "wb" below would
    // empty it at once.
    if (!overwrite)
        if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
            std::fclose(existing);
            refuse("File '" + path + "' already exists");
        }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) refuse(path + ": " + std::strerror(errno));
    // The line forms here are the ones read_record parses, so both must change together.
    std::fprintf(file, "%s\n", record_magic);
    if (r.has_video) {
        std::fprintf(file, "video %dx%d %d %s\n", r.width, r.height, r.fps, r.codec.c_str());
        for (uint64_t sum : r.frames) std::fprintf(file, "frame %016llx\n", static_cast<unsigned long long>(sum));
    }
    if (r.has_audio)
        std::fprintf(file, "audio %llu %016llx\n", static_cast<unsigned long long>(r.audio_bytes),
                     static_cast<unsigned long long>(r.audio_sum));
    if (!r.comment.empty()) std::fprintf(file, "comment %s\n", r.comment.c_str());
    // Buffered text may reach the disk only on closing, so a full disk can first show here.
    if (std::fclose(file) != 0) refuse(path + ": " + std::strerror(errno));
}

// The parser has to know which options take the next argument, or it would mistake a value for the
// output name. Some, such as threads and movflags, are accepted without their values being looked
// at.
bool takes_value(const std::string& name) {
    static const char* const with_value[] = {"loglevel", "f", "pix_fmt", "s", "framerate", "safe", "vf", "c:v", "c:a",
                                             "c", "preset", "crf", "qp", "threads", "metadata", "movflags", "map",
                                             "map_metadata", "b:a", "ar", "i"};
    for (const char* known : with_value)
        if (name == known) return true;
    return false;
}

bool is_flag(const std::string& name) {
    return name == "hide_banner" || name == "nostdin" || name == "y" || name == "an" || name == "copyts";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, Options>> inputs;
    // Options collect here until an -i hands them to that input; what follows the last input
    // belongs to the output. So -pix_fmt before -i describes the raw frames, and after it the
    // encoded picture.
    Options pending;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is too short for an option and so counts as the output, meaning standard
        // output. The output must be the last argument.
        if (arg.size() < 2 || arg[0] != '-') {
            if (i != argc - 1) refuse("Unable to choose an output format for '" + arg + "'; use a standard extension");
            output = arg;
            break;
        }
        const std::string name = arg.substr(1);
        if (is_flag(name)) {
            pending.emplace_back(name, "");
        } else if (takes_value(name)) {
            if (i + 1 >= argc) refuse("Missing argument for option '" + name + "'");
            const std::string value = argv[++i];
            // A moved-from list has no specified content, so it is cleared before it collects the
            // next options.
            if (name == "i") inputs.emplace_back(value, std::move(pending)), pending.clear();
            else pending.emplace_back(name, value);
        } else {
            refuse("Unrecognized option '" + name + "'");
        }
    }
    if (inputs.empty()) refuse("no input (-i)");
    if (output.empty()) refuse("At least one output file must be specified");
    if (!find(pending, "nostdin") && !find(inputs.front().second, "nostdin"))
        refuse("-nostdin is missing: the encoder would read keys from a pipe that carries frames");
    std::vector<Record> records;
    // Read in command-line order, so a position in records is the input number that -map uses.
    for (const auto& [path, options] : inputs) records.push_back(read_input(path, options));
    const std::string format = need(pending, "f", "the output's format is named, not guessed from its name");
    // Reading the comment back: it is printed from the first input and no file is written.
    if (format == "ffmetadata" && output == "-") {
#ifdef _WIN32
        // Keeps the line ends as a bare LF, which the Windows runtime would turn into CR LF.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::printf(";FFMETADATA1\n");
        if (!records.front().comment.empty()) std::printf("comment=%s\n", records.front().comment.c_str());
        return 0;
    }
    if (format != "mp4") refuse("the capture writes mp4, not " + format);
    const Record result = assemble(records, pending);
    // -y counts wherever it stands, before any input or among the output's options.
    bool overwrite = false;
    for (const auto& [key, value] : pending) overwrite = overwrite || key == "y";
    for (const auto& input : inputs) overwrite = overwrite || find(input.second, "y");
    write_record(result, output, overwrite);
    return 0;
}
