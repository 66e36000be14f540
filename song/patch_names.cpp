/*
 * Lists the library's patches with descriptions taken from their files, and finds near matches for
 * a mistyped name. did_you_mean compares only the names it is given and reads no files.
 */
#include "song/patch_names.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "song/patch_directory.h"

namespace fs = std::filesystem;

std::vector<NamedPatch> library_patches() {
    std::vector<NamedPatch> out;
    std::error_code ec;
    // If the folder cannot be opened, ec takes the error and the loop has no entries, so the list
    // is empty.
    for (const auto& entry : fs::directory_iterator(patch_library_directory(), ec))
        if (entry.path().extension() == ".patch")
            out.push_back({entry.path().stem().string(), entry.path().string(), patch_description(entry.path().string())});
    std::sort(out.begin(), out.end(), [](const NamedPatch& a, const NamedPatch& b) { return a.name < b.name; });
    return out;
}

std::string patch_description(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        if (line[start] != '#') return "";
        std::string text = line.substr(line.find_first_not_of("# \t", start) == std::string::npos
                                           ? line.size()
                                           : line.find_first_not_of("# \t", start));
        const size_t colon = text.find(": ");
        // A prefix is dropped only if no blank comes before the colon: "lead: Bright saw" becomes
        // "Bright saw", while "Soft pad: slow" stays whole.
        if (colon != std::string::npos && text.find(' ') > colon) text = text.substr(colon + 2);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        return text;
    }
    return "";
}

namespace {

// Counts insertions, deletions and replacements with a single row. Before step i, row[j] is the
// distance from a's first i - 1 characters to b's first j; diagonal saves the value about to be
// overwritten.
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string did_you_mean(const std::string& name, const std::vector<std::string>& candidates) {
    std::vector<std::pair<size_t, std::string>> near;
    for (const std::string& c : candidates) {
        const size_t d = edit_distance(name, c);
        // d < c.size() keeps out short names that share nothing: "ab" is two edits from "xy", but
        // 2 < 2 fails.
        if (!c.empty() && d <= 2 && d < c.size() &&
            std::find_if(near.begin(), near.end(), [&](const auto& n) { return n.second == c; }) == near.end())
            near.push_back({d, c});
    }
    if (near.empty()) return "";
    // Pairs sort by distance, then by name.
    std::sort(near.begin(), near.end());
    std::string text = " (did you mean ";
    for (size_t i = 0; i < near.size() && i < 3; ++i) text += (i ? i + 1 == std::min<size_t>(near.size(), 3) ? " or " : ", " : "") + near[i].second;
    return text + "?)";
}
