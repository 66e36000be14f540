// What of a phoneme text the speech synthesizer will not say: characters that are no phoneme code
// (it reads each as a pause) and texts without any phoneme (a silent render).
#pragma once

#include <string>

// An empty string when every character is a phoneme code, a count, a blank, "!" or "_" and at least
// one phoneme is there; otherwise one warning line (without the program name).
std::string speak_text_warning(const char* text);
