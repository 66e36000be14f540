// A speech text read as the speech synthesizer reads it: an optional count, then the first phoneme
// code of its table that matches (case aside). Characters that start no code are spoken as a pause;
// a blank, '!' and '_' mean to, anything else is most likely a typing error.
#pragma once

#include <cstddef>
#include <string>

// "" when every character is a code, a blank, '!' or '_'; otherwise what is not, such as
// "'q' at 4 and 'x' at 9 are no phoneme codes (each is a pause)".
std::string speech_text_problems(const std::string& text);
// The length of the phoneme code the synthesizer matches at `text` (the first code of its table
// that the text starts with, case aside), 0 for none.
size_t speech_code_length(const char* text);
// The codes, blank-separated, for messages and the docs.
std::string speech_phoneme_codes();
