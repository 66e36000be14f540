// Patches by name: the starter library's list with each patch's one-line description (the first
// comment of its file), and the nearest names to one mistyped.
#pragma once

#include <string>
#include <vector>

struct NamedPatch {
    std::string name;
    std::string file;
    std::string description;  // "" where the file starts with no comment
};

// The starter library's patches, by name.
std::vector<NamedPatch> library_patches();
// The first comment line of a patch file, without '#' and a leading "name:".
std::string patch_description(const std::string& path);
// " (did you mean lead?)" for the candidates at most two edits from `name`, nearest first; "" for none.
std::string did_you_mean(const std::string& name, const std::vector<std::string>& candidates);
