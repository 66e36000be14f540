/*
 * Turns note names into key numbers and back, as 12 * (octave + 1) plus the step within the
 * octave.
 */
#include "song/note_names.h"

#include <cctype>

#include "song/text_lines.h"

int parse_note_name(const std::string& t) {
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (t.size() < 2) return -1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int key = steps[letter - 'A'];
    size_t i = 1;
    // An accidental may cross the octave: "Cb4" is 0 - 1 + 60 = 59.
    if (t[i] == '#') ++key, ++i;
    else if (t[i] == 'b') --key, ++i;
    const std::string octave = t.substr(i);
    if (!is_integer(octave) || octave[0] == '+') return -1;
    const long long o = std::stoll(octave);
    if (o < -1 || o > 9) return -1;
    key += static_cast<int>(12 * (o + 1));
    return key >= 0 && key <= 127 ? key : -1;
}

// key must not be negative, as key % 12 indexes the table.
std::string note_name(int key) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[key % 12] + std::to_string(key / 12 - 1);
}
