// The program names of the bank being played as a MIDNAM document, for hosts that show a patch
// selector per channel. Every channel plays from the same bank, so one name set serves all 16.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/lv2/plugin.h"

namespace {

std::string xml_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

char* copy_out(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

char* plugin_midnam_model(const DriftwanePlugin& p) {
    // Unique per instance: the host keeps the documents of every instance side by side.
    char model[64];
    std::snprintf(model, sizeof model, "Driftwane-%p", static_cast<const void*>(&p));
    return copy_out(model);
}

char* plugin_midnam(DriftwanePlugin& p) {
    std::vector<std::string> names;
    {
        // As for save: the worker frees a replaced slot only under this lock.
        std::lock_guard<std::mutex> hold(p.retire_lock);
        names = p.slot.load(std::memory_order_acquire)->bank.names;
    }
    char* model = plugin_midnam_model(p);
    if (!model) return nullptr;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE MIDINameDocument PUBLIC \"-//MIDI Manufacturers Association//DTD MIDINameDocument 1.0//EN\" "
        "\"http://www.midi.org/dtds/MIDINameDocument10.dtd\">\n"
        "<MIDINameDocument>\n  <Author>Driftwane</Author>\n  <MasterDeviceNames>\n"
        "    <Manufacturer>Quillmoth</Manufacturer>\n    <Model>" + std::string(model) + "</Model>\n"
        "    <CustomDeviceMode Name=\"Default\">\n      <ChannelNameSetAssignments>\n";
    std::free(model);
    for (int c = 1; c <= 16; ++c)
        text += "        <ChannelNameSetAssign Channel=\"" + std::to_string(c) + "\" NameSet=\"Bank\"/>\n";
    text += "      </ChannelNameSetAssignments>\n    </CustomDeviceMode>\n    <ChannelNameSet Name=\"Bank\">\n"
            "      <AvailableForChannels>\n";
    for (int c = 1; c <= 16; ++c)
        text += "        <AvailableChannel Channel=\"" + std::to_string(c) + "\" Available=\"true\"/>\n";
    text += "      </AvailableForChannels>\n      <PatchBank Name=\"Bank\">\n        <PatchNameList>\n";
    for (size_t program = 0; program < names.size(); ++program) {
        if (program != 0 && names[program].empty()) continue;  // a program the bank does not offer
        const std::string number = std::to_string(program);
        const std::string name = names[program].empty() ? "program 0" : names[program];
        text += "          <Patch Number=\"" + number + "\" Name=\"" + xml_text(name) +
                "\" ProgramChange=\"" + number + "\"/>\n";
    }
    text += "        </PatchNameList>\n      </PatchBank>\n    </ChannelNameSet>\n  </MasterDeviceNames>\n"
            "</MIDINameDocument>\n";
    return copy_out(text);
}
