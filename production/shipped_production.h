// The production built in (the shipped one unless the build chose another), compiled from the text
// embedded at build time, and the texts of its shader files.
#pragma once

#include <string>

#include "director/production_model.h"

// The embedded text (a C string) and its name in messages.
const char* shipped_production_text();
constexpr const char* shipped_production_name = "driftwane.production";

// Compiled on first use and kept for the life of the process; null only if the embedded text does
// not compile (the build checks that it does).
Production* shipped_production();

// The embedded text of a shader file the built-in production names (as written in it), or null.
// `added_lines`: the lines its conversion to GLSL ES put before the file's own (0 on the desktop).
const char* shipped_shader_text(const std::string& path, int* added_lines);
