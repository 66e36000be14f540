// Writes the plugin bundle's description at build time: manifest.ttl, driftwane.ttl (ports, the bank
// file property, features) and presets.ttl (one preset per patch of the shipped soundtrack and of
// the starter library, each putting its patch on channel 1), and the shipped soundtrack's bank as
// a C++ array for the plugin.
//   driftwane-lv2-describe BUNDLE_DIR BINARY_NAME SOUNDTRACK_SONG DEFAULT_BANK.cpp [STARTER.patch...]
//                          [STARTER.globals]
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "plugins/lv2/uris.h"
#include "song/bank.h"
#include "song/patch_text.h"
#include "song/text_lines.h"

namespace {

// Goes at the head of all three Turtle files. A short name such as pset: is valid in them only if
// its prefix is declared here, so a new vocabulary in the texts below needs a line in this list.
const char* const prefixes =
    "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log:    <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:   <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix patch:  <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz:    <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work:   <http://lv2plug.in/ns/ext/worker#> .\n"
    "@prefix xsd:    <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Controllers 1 to 7 of the focused channel, as the tune's cc1 to cc7: what each does is the patch's
// routes; in the shipped patches 7 is the level and 1 the brightness.
#define CONTROLLER_PORT(INDEX, NUMBER, NAME, DEFAULT)                                                    \
    " , [\n"                                                                                           \
    "        a lv2:InputPort , lv2:ControlPort ;\n"                                                    \
    "        lv2:index " #INDEX " ;\n"                                                                 \
    "        lv2:symbol \"cc" #NUMBER "\" ;\n"                                                         \
    "        lv2:name \"" NAME "\" ;\n"                                                                \
    "        rdfs:comment \"Controller " #NUMBER " of the focused channel (the patch's routes decide what it does)\" ;\n" \
    "        lv2:portProperty lv2:integer ;\n"                                                         \
    "        lv2:default " #DEFAULT " ;\n"                                                             \
    "        lv2:minimum 0 ;\n"                                                                        \
    "        lv2:maximum 127 ;\n"                                                                      \
    "        units:unit [ a units:Unit ; rdfs:label \"MIDI value\" ; units:symbol \"\" ; units:render \"%f\" ]\n" \
    "    ]"
// Fills indices 8 to 14, between the focus port at 7 and the resets port at 15. Each expansion
// starts with " , [" and so continues the lv2:port list, which is why the port before it ends in a
// bare "]". The defaults are those of a freshly started channel: 0 for controllers 1 to 6 and 127
// for 7.
#define CONTROLLER_PORTS                                                                                \
    CONTROLLER_PORT(8, 1, "Controller 1 (brightness)", 0) CONTROLLER_PORT(9, 2, "Controller 2", 0)        \
    CONTROLLER_PORT(10, 3, "Controller 3", 0) CONTROLLER_PORT(11, 4, "Controller 4", 0)                  \
    CONTROLLER_PORT(12, 5, "Controller 5", 0) CONTROLLER_PORT(13, 6, "Controller 6", 0)                  \
    CONTROLLER_PORT(14, 7, "Controller 7 (level)", 127)

// One string literal, joined by the compiler from the pieces and the URI macros, so those macros
// must be string literals themselves. LV2 wants port indices without gaps, and they run from 0 to
// 15 here; hosts connect ports by index and save values by symbol, so changing either breaks the
// match with the plugin or with saved sessions. The symbols "gain" and "panic" are also written
// into the presets by add_presets. A semicolon continues the statement about the plugin, and the
// last port's full stop ends it.
const char* const plugin_description =
    // The naming extension has no description installed with the LV2 headers: its two terms are
    // described here so that a validator knows what they are.
    "<" DRIFTWANE_MIDNAM__update ">\n    a lv2:Feature .\n\n"
    "<" DRIFTWANE_MIDNAM__interface ">\n    a lv2:ExtensionData .\n\n"
    "<" DRIFTWANE_LV2__bank ">\n"
    "    a lv2:Parameter ;\n"
    "    rdfs:label \"Sound bank\" ;\n"
    "    rdfs:comment \"A song text, a song folder, a patch directory or a tune image: its patches, global "
    "settings and speech texts\" ;\n"
    "    rdfs:range atom:Path .\n\n"
    "<" DRIFTWANE_LV2__bankData ">\n"
    "    a rdf:Property ;\n"
    "    rdfs:label \"Saved bank\" ;\n"
    "    rdfs:comment \"The compiled bank itself, so that a session keeps its sound when the bank's file moves\" ;\n"
    "    rdfs:range atom:Chunk .\n\n"
    "<" DRIFTWANE_LV2__programs ">\n"
    "    a rdf:Property ;\n"
    "    rdfs:label \"Programs\" ;\n"
    "    rdfs:comment \"The program of each of the 16 channels, one byte each\" ;\n"
    "    rdfs:range atom:Chunk .\n\n"
    "<" DRIFTWANE_LV2_URI ">\n"
    "    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
    "    doap:name \"Driftwane\" ;\n"
    "    doap:maintainer [ a foaf:Person ; foaf:name \"Quillmoth\" ] ;\n"
    "    rdfs:comment \"The Driftwane synthesizer: 64 voices on 16 channels, channel 16 the speech voice\" ;\n"
    "    lv2:minorVersion 2 ;\n"
    "    lv2:microVersion 0 ;\n"
    "    lv2:requiredFeature urid:map , work:schedule ;\n"
    "    lv2:optionalFeature lv2:hardRTCapable , log:log , state:mapPath , state:freePath ,\n"
    "        <" DRIFTWANE_MIDNAM__update "> ;\n"
    "    lv2:extensionData state:interface , work:interface , <" DRIFTWANE_MIDNAM__interface "> ;\n"
    "    patch:writable <" DRIFTWANE_LV2__bank "> ;\n"
    "    lv2:port [\n"
    "        a lv2:InputPort , atom:AtomPort ;\n"
    "        atom:bufferType atom:Sequence ;\n"
    "        atom:supports midi:MidiEvent , patch:Message ;\n"
    "        lv2:designation lv2:control ;\n"
    "        lv2:index 0 ;\n"
    "        lv2:symbol \"control\" ;\n"
    "        lv2:name \"MIDI in\"\n"
    "    ] , [\n"
    "        a lv2:OutputPort , atom:AtomPort ;\n"
    "        atom:bufferType atom:Sequence ;\n"
    "        atom:supports patch:Message ;\n"
    "        lv2:designation lv2:control ;\n"
    "        rsz:minimumSize 8192 ;\n"
    "        lv2:index 1 ;\n"
    "        lv2:symbol \"notify\" ;\n"
    "        lv2:name \"Notify\"\n"
    "    ] , [\n"
    "        a lv2:OutputPort , lv2:AudioPort ;\n"
    "        lv2:index 2 ;\n"
    "        lv2:symbol \"out_left\" ;\n"
    "        lv2:name \"Left\"\n"
    "    ] , [\n"
    "        a lv2:OutputPort , lv2:AudioPort ;\n"
    "        lv2:index 3 ;\n"
    "        lv2:symbol \"out_right\" ;\n"
    "        lv2:name \"Right\"\n"
    "    ] , [\n"
    "        a lv2:InputPort , lv2:ControlPort ;\n"
    "        lv2:index 4 ;\n"
    "        lv2:symbol \"gain\" ;\n"
    "        lv2:name \"Output gain\" ;\n"
    "        lv2:default 0.0 ;\n"
    "        lv2:minimum -60.0 ;\n"
    "        lv2:maximum 12.0 ;\n"
    "        units:unit units:db\n"
    "    ] , [\n"
    "        a lv2:InputPort , lv2:ControlPort ;\n"
    "        lv2:index 5 ;\n"
    "        lv2:symbol \"panic\" ;\n"
    "        lv2:name \"Panic: all sound off\" ;\n"
    "        lv2:default 0.0 ;\n"
    "        lv2:minimum 0.0 ;\n"
    "        lv2:maximum 1.0 ;\n"
    "        lv2:portProperty lv2:toggled , pprops:trigger\n"
    "    ] , [\n"
    "        a lv2:OutputPort , lv2:ControlPort ;\n"
    "        lv2:index 6 ;\n"
    "        lv2:symbol \"latency\" ;\n"
    "        lv2:name \"Latency\" ;\n"
    "        lv2:designation lv2:latency ;\n"
    "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
    "        lv2:minimum 0 ;\n"
    "        lv2:maximum 5700 ;\n"
    "        units:unit units:frame\n"
    "    ] , [\n"
    "        a lv2:InputPort , lv2:ControlPort ;\n"
    "        lv2:index 7 ;\n"
    "        lv2:symbol \"focus\" ;\n"
    "        lv2:name \"Focused channel\" ;\n"
    "        rdfs:comment \"The MIDI channel the controller parameters act on\" ;\n"
    "        lv2:portProperty lv2:integer ;\n"
    "        lv2:default 1 ;\n"
    "        lv2:minimum 1 ;\n"
    "        lv2:maximum 16\n"
    "    ]"
    CONTROLLER_PORTS
    " , [\n"
    "        a lv2:OutputPort , lv2:ControlPort ;\n"
    "        lv2:index 15 ;\n"
    "        lv2:symbol \"resets\" ;\n"
    "        lv2:name \"Resets\" ;\n"
    "        rdfs:comment \"How often the output went non-finite and the synthesizer was started afresh\" ;\n"
    "        lv2:portProperty lv2:integer ;\n"
    "        lv2:minimum 0 ;\n"
    "        lv2:maximum 1000000\n"
    "    ] .\n";

// Standard base64, as xsd:base64Binary expects: three bytes make a 24-bit number, cut into four
// groups of six bits. A short last group is filled with zero bits and padded with '=': the two
// bytes 4D 61 give n = 4D6100, the digits 19, 22 and 4, and so "TWE=". Empty input gives an empty
// string.
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// A Turtle string literal.
std::string turtle_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // A quote would end the literal early and a backslash would start an escape, so both get a
        // backslash in front: Big "Saw" becomes "Big \"Saw\"". Line breaks are copied unchanged,
        // and this short form of literal can't hold them, so the text has to be a single line.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A name as it may stand in a URI.
std::string uri_word(const std::string& name) {
    std::string out;
    // Everything but letters, digits, '_' and '-' becomes '_', so "Bass #1" gives "Bass__1". The
    // cast matters for bytes above 127, because isalnum is undefined for negative values.
    for (const char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ? c : '_';
    return out;
}

// What add_presets leaves for main: the manifest has to name each preset again by the same URI
// that presets.ttl describes.
struct Preset {
    std::string uri, label;
};

// One preset per named program of `bank`: the whole bank, with the program on channel 1. The
// library's presets form a preset bank of their own, labelled `bank_label`.
void add_presets(const Bank& bank, const std::string& library, const std::string& label_prefix,
                 const std::string& bank_label, std::vector<Preset>& presets, std::string& text) {
    // Encoded once before the loop. The text is then repeated in each preset, so that a preset
    // stands alone, and presets.ttl grows by a whole bank with each named program.
    const std::string data = base64(bank_to_bytes(bank));
    const std::string bank_uri = DRIFTWANE_LV2_PRESET_BANK_PREFIX + library;
    text += "<" + bank_uri + ">\n    a pset:Bank ;\n    rdfs:label " + turtle_string(bank_label) + " .\n\n";
    // The index is the program number in the bank. Unnamed programs get no preset but still count,
    // so the numbers of those after them stay right.
    for (uint32_t program = 0; program < bank.names.size(); ++program) {
        if (bank.names[program].empty()) continue;
        // One byte for each of the 16 channels. Program 5 gives 05 followed by fifteen zeros:
        // channel 1 plays the patch and the others stay on program 0.
        std::vector<uint8_t> programs(16, 0);
        programs[0] = static_cast<uint8_t>(program);
        // The library's name is part of the URI, so a patch of the same name in the starter
        // library and in the soundtrack gives two different presets.
        const Preset preset{DRIFTWANE_LV2_PRESET_PREFIX + library + ":" + uri_word(bank.names[program]),
                            label_prefix + bank.names[program]};
        presets.push_back(preset);
        // The gain and panic values are written out so that loading a preset also puts both ports
        // back to 0. The state holds the bank and the programs under the same two properties that
        // the plugin description declares.
        text += "<" + preset.uri + ">\n    a pset:Preset ;\n    lv2:appliesTo <" DRIFTWANE_LV2_URI "> ;\n"
                "    rdfs:label " + turtle_string(preset.label) + " ;\n"
                "    pset:bank <" + bank_uri + "> ;\n"
                "    lv2:port [ lv2:symbol \"gain\" ; pset:value 0.0 ] , [ lv2:symbol \"panic\" ; pset:value 0.0 ] ;\n"
                "    state:state [\n"
                "        <" DRIFTWANE_LV2__bankData "> \"" + data + "\"^^xsd:base64Binary ;\n"
                "        <" DRIFTWANE_LV2__programs "> \"" + base64(programs) + "\"^^xsd:base64Binary\n"
                "    ] .\n\n";
    }
}

// Writes the saved bank as C++ source. The generated file includes default_bank.h, so the compiler
// checks both definitions against the declarations the plugin uses; a constant would otherwise be
// local to its file, which the extern also prevents.
std::string bank_source(const Bank& bank) {
    const std::vector<uint8_t> bytes = bank_to_bytes(bank);
    std::string source = "// Generated by driftwane-lv2-describe from the shipped soundtrack.\n"
                         "#include \"plugins/lv2/default_bank.h\"\n\nextern const uint8_t driftwane_default_bank[] = {";
    // Starts a new indented row before bytes 0, 24, 48 and so on. The comma after the last value
    // is allowed in an initialiser list.
    for (size_t i = 0; i < bytes.size(); ++i) source += (i % 24 ? "" : "\n    ") + std::to_string(bytes[i]) + ",";
    return source + "\n};\nextern const uint32_t driftwane_default_bank_size = " + std::to_string(bytes.size()) + ";\n";
}

bool write(const std::string& path, const std::string& text, std::string& error) {
    return write_file_atomically(path, text.data(), text.size(), error);
}

}  // namespace

// All input is read and compiled before the first file is written, so a mistake in a song or patch
// leaves the previous output as it was. Returns 0 on success, 1 when reading, compiling or writing
// fails, and 2 for a wrong call.
int main(int argc, char** argv) {
    // The program's own name counts as one, so this asks for the four fixed arguments; the starter
    // files from argv[5] on may be left out.
    if (argc < 5) {
        std::fprintf(stderr, "usage: driftwane-lv2-describe BUNDLE_DIR BINARY_NAME SOUNDTRACK_SONG DEFAULT_BANK.cpp "
                             "[STARTER.patch...]\n");
        return 2;
    }
    const std::string bundle = argv[1], binary = argv[2];
    Bank soundtrack, starter;
    std::string error;
    // Comes first because its global settings are the starter library's fallback. The same bank
    // later supplies the soundtrack presets and the default bank's source.
    if (!bank_from_song_file(argv[3], soundtrack, error)) {
        std::fprintf(stderr, "driftwane-lv2-describe: %s\n", error.c_str());
        return 1;
    }
    // The starter library plays through its own global settings (a "*.globals" among the files), or
    // else through the soundtrack's reverb, delay and limiter.
    std::vector<std::string> starter_files;
    std::vector<uint8_t> starter_globals = soundtrack.globals;
    for (int i = 5; i < argc; ++i) {
        const std::string file = argv[i];
        // The length is tested first, as size() - 8 would wrap around for a shorter name. Only the
        // ending decides: "starter.globals" is read as global settings, and any other name is
        // passed on as a patch file.
        if (file.size() < 8 || file.compare(file.size() - 8, 8, ".globals") != 0) {
            starter_files.push_back(file);
            continue;
        }
        std::string text;
        GlobalData globals;
        if (!read_text_file(file, text, error) || !parse_global_text(text, file, globals, error)) {
            std::fprintf(stderr, "driftwane-lv2-describe: %s\n", error.c_str());
            return 1;
        }
        // Replaces the fallback taken from the soundtrack. With several such files the last one on
        // the command line wins.
        starter_globals = globals_to_bytes(globals);
    }
    // Without starter files nothing is compiled and the bank stays empty; the same test further
    // down keeps that empty bank from being turned into presets.
    if (!starter_files.empty() && !bank_from_patch_files(starter_files, starter_globals, starter, error)) {
        std::fprintf(stderr, "driftwane-lv2-describe: %s\n", error.c_str());
        return 1;
    }

    std::vector<Preset> presets;
    std::string preset_text = prefixes;
    // Starter presets carry the bare patch name and the soundtrack's begin with "soundtrack: ", so
    // the two can be told apart in a host's flat list.
    if (!starter_files.empty()) add_presets(starter, "starter", "", "Starter library", presets, preset_text);
    add_presets(soundtrack, "soundtrack", "soundtrack: ", "Soundtrack", presets, preset_text);

    std::string manifest = prefixes;
    // Both names are relative, so a host resolves them against the bundle's own folder and the
    // bundle can be installed anywhere. The binary is therefore given as a file name inside the
    // bundle.
    manifest += "<" DRIFTWANE_LV2_URI ">\n    a lv2:Plugin ;\n    lv2:binary <" + binary +
                "> ;\n    rdfs:seeAlso <driftwane.ttl> .\n\n";
    // Hosts read the manifest to find out what a bundle holds. Each preset gets a short entry here
    // that points to presets.ttl, so the large bank data need not be loaded until a preset is
    // wanted.
    for (const Preset& preset : presets)
        manifest += "<" + preset.uri + ">\n    a pset:Preset ;\n    lv2:appliesTo <" DRIFTWANE_LV2_URI
                    "> ;\n    rdfs:seeAlso <presets.ttl> .\n\n";

    // The writes run in this order and stop at the first failure, whose message is printed; files
    // written before it stay. The explicit std::string is needed because two character pointers
    // can't be joined with +.
    if (!write(bundle + "/manifest.ttl", manifest, error) ||
        !write(bundle + "/driftwane.ttl", std::string(prefixes) + plugin_description, error) ||
        !write(bundle + "/presets.ttl", preset_text, error) || !write(argv[4], bank_source(soundtrack), error)) {
        std::fprintf(stderr, "driftwane-lv2-describe: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
