// The production text: a whole production (title, tune, scenes, schedule) as a creator writes it,
// compiled into the director's Production. No printing: errors come back with their file and line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "director/production_model.h"

struct ProductionError {
    std::string file;
    int line = 0;
    std::string message;
};

// "file:line: message", as the program prints it.
std::string format_error(const ProductionError& error);

// Compiles `text` (named `file` in messages). On success fills `out` and returns true; otherwise
// returns false with at least one error (at most a screenful) and leaves `out` unspecified.
bool compile_production(std::string_view text, const std::string& file, Production& out,
                        std::vector<ProductionError>& errors);

// The lines a conversion of `original` into `converted` put before the original's own (the
// conversion adds its lines at the top), for giving a driver's line numbers back in the original's.
int added_line_count(const std::string& original, const std::string& converted);

// A file named in a production text, as a path: relative names are beside the production's file.
std::string beside_file(const std::string& production_file, const std::string& path);
