/*
 * Turns single key presses into commands, holding the typed part of a longer one in the KeyReader
 * between calls. The caller passes the same reader with each key, and done() clears it when a
 * command completes or is dropped, so the next key starts afresh. The order of the tests matters:
 * digits go to a bar number or a loop length first, and only then name channels.
 */
#include "studio/studio_keys.h"

const char* const studio_keys_help =
    "keys while playing:\n"
    "  space pause      l loop on/off     q quit\n"
    "  1-9, 0           mute channel 1-10 (again: it sounds)\n"
    "  +1 to +6         mute channel 11-16\n"
    "  s CHANNEL        solo a channel (s3, s+6; again: all sound)   a  all channels sound\n"
    "  ] [              next / previous bar      g BAR Enter  go to bar\n"
    "  r4 r8            loop the 4 or 8 bars around the one playing (l: back to the whole)\n"
    "  c                metronome on/off\n";

namespace {

// The channel a digit names (after '+': 11 to 16), -1 when it names none.
int channel_of(bool plus, int key) {
    if (key < '0' || key > '9') return -1;
    // Keys 1 to 9 give 0 to 8 and key 0 gives 9; after '+', keys 1 to 6 give 10 to 15, while 0
    // counts as 10 and is refused.
    const int digit = key == '0' ? 10 : key - '0';
    if (!plus) return digit - 1;
    return digit >= 1 && digit <= 6 ? digit + 9 : -1;
}

KeyCommand done(KeyReader& r, KeyAction action, uint32_t value = 0) {
    r = KeyReader{};
    return {action, value};
}

}  // namespace

KeyCommand read_key(KeyReader& r, int key) {
    if (key == 27) return done(r, KeyAction::none);
    if (r.prefix == 'g') {
        // Six digits keep the number at 999999 or less, which fits uint32_t; a seventh drops the
        // whole command.
        if (key >= '0' && key <= '9' && r.digits.size() < 6) {
            r.digits += static_cast<char>(key);
            return {};
        }
        if ((key == '\n' || key == '\r') && !r.digits.empty()) return done(r, KeyAction::go_to_bar, std::stoul(r.digits));
        if (key == 127 || key == 8) {
            if (!r.digits.empty()) r.digits.pop_back();
            return {};
        }
        return done(r, KeyAction::none);
    }
    if (r.prefix == 'r') {
        if (key == '4' || key == '8') return done(r, KeyAction::loop_bars, static_cast<uint32_t>(key - '0'));
        return done(r, KeyAction::none);
    }
    // The prefix stays set, so s+6 solos channel value 15; a second '+' falls through and drops
    // the command.
    if (key == '+' && !r.plus) {
        r.plus = true;
        return {};
    }
    if (key >= '0' && key <= '9') {
        const int channel = channel_of(r.plus, key);
        const KeyAction action = r.prefix == 's' ? KeyAction::solo : KeyAction::mute;
        return channel < 0 ? done(r, KeyAction::none) : done(r, action, static_cast<uint32_t>(channel));
    }
    if (r.prefix || r.plus) return done(r, KeyAction::none);
    switch (key) {
    case 'q': case 'Q': return done(r, KeyAction::quit);
    case ' ': return done(r, KeyAction::pause);
    case 'l': case 'L': return done(r, KeyAction::loop);
    case 'a': case 'A': return done(r, KeyAction::all_sound);
    case ']': return done(r, KeyAction::next_bar);
    case '[': return done(r, KeyAction::previous_bar);
    case 'c': case 'C': return done(r, KeyAction::click);
    case 's': case 'S': r.prefix = 's'; return {};
    case 'g': case 'G': r.prefix = 'g'; return {};
    case 'r': case 'R': r.prefix = 'r'; return {};
    default: return {};
    }
}
