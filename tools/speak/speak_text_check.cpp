/*
 * Walks the text once, stepping over whole phoneme codes and collecting the characters that are
 * none. A text without a single phoneme gets the silence warning, which takes precedence over the
 * list of unknown characters.
 */
#include "tools/speak/speak_text_check.h"

#include <cctype>
#include <cstring>

#include "song/speech_check.h"

std::string speak_text_warning(const char* text) {
    std::string unknown;
    int unknown_count = 0;
    int phonemes = 0;
    const size_t size = std::strlen(text);
    for (size_t at = 0; at < size;) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (std::isdigit(c) || c == ' ' || c == '!' || c == '_') {
            ++at;
            continue;
        }
        if (const size_t n = speech_code_length(text + at)) {
            ++phonemes;
            at += n;
            continue;
        }
        // The count goes on past five, but only the first five are listed. Positions are bytes
        // counted from 1, so "h ?" reports '?' at 3.
        if (++unknown_count <= 5) {
            if (!unknown.empty()) unknown += ", ";
            unknown += (std::isprint(c) ? std::string("'") + static_cast<char>(c) + "'" : "byte " + std::to_string(c)) +
                       " at " + std::to_string(at + 1);
        }
        ++at;
    }
    if (phonemes == 0) return "the text holds no phoneme code: the WAV is silent";
    if (unknown_count == 0) return "";
    return std::to_string(unknown_count) + (unknown_count == 1 ? " character is" : " characters are") +
           " no phoneme code and read as a pause: " + unknown + (unknown_count > 5 ? ", ..." : "");
}
