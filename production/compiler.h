// The compiler's shared state: the lines, the position, the errors, the production being filled,
// and the names to resolve once every scene is known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "production/production_text.h"

struct PendingName {
    std::string name;
    int line = 0;
    int scene = -1, event = -1;  // a scene's event, or (scene -1) schedule entry `event`
};

struct Compiler {
    std::string file;
    Production& out;
    std::vector<ProductionError>& errors;
    std::vector<std::string_view> lines;
    size_t next = 0;  // index of the next line to read
    std::vector<std::string> words;
    std::vector<PendingName> pending;

    // Records an error and returns false.
    bool fail(int line, const std::string& message);
    bool full() const;
    // Reads the next line that has words into `words`; false at the end of the text.
    bool read_line(int* line);
    // The lines of a text block that start with '|' (after blanks), joined as the screen shows them.
    bool read_text_block(int line, int* text_index);
    // The index of the shader file `path` in out.shaders, added on first use.
    int shader_index(const std::string& path, int line);
};

// The statements inside `scene NAME` ... `end`.
bool compile_scene_statement(Compiler& c, int line, Scene& scene);
// `on ...` and `drive ...` inside a scene.
bool compile_event(Compiler& c, int line, Scene& scene);
bool compile_drive(Compiler& c, int line, Scene& scene);

std::string list_names(const char* const* names, int count);

// Envelope names from words[first..] into a bit mask; an unknown name is an error that lists them.
bool read_envelope_list(Compiler& c, int line, size_t first, uint8_t* mask);
int envelope_index(const std::string& name);
