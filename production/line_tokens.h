// One line of a production text split into words: runs of non-blanks, '=' on its own, and quoted
// strings (kept with their leading quote so that they never read as names).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Comments run from a '#' that starts the line or follows a blank and is followed by a blank or the
// end of the line ("#e0a060" is a colour). Returns false on an unterminated string.
bool split_line(std::string_view line, std::vector<std::string>& words);

bool is_quoted(const std::string& word);
std::string unquoted(const std::string& word);

bool parse_float(const std::string& word, float* out);
bool parse_int(const std::string& word, int* out);
