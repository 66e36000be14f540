// Which production the program plays: the shipped one, or the text of --production FILE compiled
// at start-up; its title and length for the window and the run modes.
#pragma once

#include <memory>
#include <string>

struct Production;

// Compiles and installs the production (path null: the shipped one). On an error prints each as
// FILE:LINE: message and returns false. `tune` receives the production's tune file, resolved beside
// the production text, or stays empty for the built-in tune.
bool install_production_source(const char* path, std::string* tune);

// Builds the shaders of a production from --production (the GL context current); prints the errors
// of any that do not build, whose scenes then draw without them.
void build_production_shaders();

// Where a loaded production's shader texts come from when not from files (a web page's fetches).
using ShaderTextSource = const char* (*)(const std::string& path, int* added_lines);
void set_production_shader_source(ShaderTextSource source);

// Compiles and installs a production from its text (named `path` in messages); prints the errors
// and returns false when it does not compile.
bool install_production_text(const std::string& text, const char* path);

// The window title of the installed production.
const char* production_title();

// The production of --production (null for the shipped one), and its file.
Production* loaded_production();
const char* loaded_production_path();
// Installs a changed version of it; the one it replaces is kept until exit.
void replace_loaded_production(std::unique_ptr<Production> production);
