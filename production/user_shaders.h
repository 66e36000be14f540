// Building a production's shader files with the GL driver (the context current), and releasing them.
#pragma once

#include <vector>

#include "production/production_text.h"

// Reads and builds every shader of `production`. A shader that does not read, compile or link gives
// errors as FILE:LINE: message with the file's own line numbers, and keeps the program that
// `previous` (may be null) had built from the same file, or none. Returns true when all built.
// With `embedded`, a shader's text is looked up by its path as written (a built-in production's, a
// web page's) before its file is read; `added_lines` is how many lines a conversion put before the
// creator's, taken off the driver's line numbers.
using ShaderTextLookup = const char* (*)(const std::string& path, int* added_lines);
bool build_user_shaders(Production& production, Production* previous, std::vector<ProductionError>& errors,
                        ShaderTextLookup embedded = nullptr);

// Releases the programs of `production` (the context current); its scenes draw no shader after.
void release_user_shaders(Production& production);

// The driver's info log as errors of `file`: lines such as "0:12(5): error: ..." (and the other
// usual forms) become line 12; a log line without a line number keeps line 0.
void shader_log_errors(const std::string& file, const std::string& log, std::vector<ProductionError>& errors,
                       int added_lines = 0);
