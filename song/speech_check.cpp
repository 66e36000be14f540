/*
 * Steps through a speech text code by code with the synthesizer's own phoneme table, so that a
 * message can name the characters which match nothing.
 */
#include "song/speech_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "synth/speech/speech.h"

// Takes the first match in table order, not the longest. A code fills up to four characters and
// has no terminator at four, hence the bound on j; OR-ing 0x20 folds letter case.
size_t speech_code_length(const char* text) {
    for (int p = 0; p < speech_blank_phoneme; ++p) {
        const char* code = speech_phonemes[p].code;
        int j = 0;
        while (j < 4 && code[j] != 0 && text[j] != 0 && (text[j] | 0x20) == (code[j] | 0x20)) ++j;
        if (j == 4 || code[j] == 0) return static_cast<size_t>(j);
    }
    return 0;
}

std::string speech_text_problems(const std::string& text) {
    std::vector<std::string> bad;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i >= text.size()) break;
        const size_t n = speech_code_length(text.c_str() + i);
        // A character without a code moves the scan on by one, so each is reported at its own
        // 1-based position.
        if (n == 0) {
            if (text[i] != ' ' && text[i] != '!' && text[i] != '_')
                bad.push_back("'" + std::string(1, text[i]) + "' at " + std::to_string(i + 1));
            ++i;
        } else {
            i += n;
        }
    }
    if (bad.empty()) return "";
    std::string out;
    // At most four are listed; with six, the text ends in "and 2 more".
    for (size_t k = 0; k < bad.size() && k < 4; ++k) out += (k ? k + 1 == std::min<size_t>(bad.size(), 4) ? " and " : ", " : "") + bad[k];
    if (bad.size() > 4) out += " and " + std::to_string(bad.size() - 4) + " more";
    return out + (bad.size() == 1 ? " is no phoneme code (it is a pause)" : " are no phoneme codes (each is a pause)");
}

std::string speech_phoneme_codes() {
    std::vector<std::string> codes;
    for (int p = 0; p < speech_blank_phoneme; ++p) codes.emplace_back(speech_phonemes[p].code, strnlen(speech_phonemes[p].code, 4));
    std::sort(codes.begin(), codes.end());
    std::string out;
    for (const std::string& c : codes) out += (out.empty() ? "" : " ") + c;
    return out;
}
