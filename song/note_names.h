// Note names of the song text: "C4" is key 60, "C-1" key 0, "G9" key 127; sharps "C#4", flats "Db4".
#pragma once

#include <string>

int parse_note_name(const std::string& token);  // -1 when not a note name
std::string note_name(int key);
