/*
 * Cuts a line of production text into words and turns single words into numbers or bare strings.
 * split_line marks a quoted string by its leading quote, and is_quoted and unquoted rely on that
 * mark. The number readers accept a word only when it is used up entirely, and write their result
 * only on success.
 */
#include "production/line_tokens.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool split_line(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        const char c = line[i];
        // Tested only where a word would start, so "a#b" stays whole. As the first word of a line,
        // even "#e0a060" opens a comment.
        if (c == '#' && (i + 1 == n || blank(line[i + 1]) || words.empty())) break;
        if (c == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            // An empty string becomes a lone quote, which is why callers test for size() < 2.
            words.emplace_back(line.substr(i, close - i));  // leading quote kept, closing dropped
            i = close + 1;
            continue;
        }
        if (c == '=') {
            words.emplace_back("=");
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && !blank(line[i]) && line[i] != '=' && line[i] != '"') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return true;
}

bool is_quoted(const std::string& word) { return !word.empty() && word[0] == '"'; }

std::string unquoted(const std::string& word) { return is_quoted(word) ? word.substr(1) : word; }

// Decimal numbers only (no "nan", "inf" or hexadecimal), read with strtof: the nearest float, as a
// literal in C++ gives it (the program runs in the "C" locale; another one fails the end check).
bool parse_float(const std::string& word, float* out) {
    if (word.empty() || word.size() > 64) return false;
    bool digit = false;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const bool sign = (c == '-' || c == '+') && (i == 0 || word[i - 1] == 'e' || word[i - 1] == 'E');
        if (c >= '0' && c <= '9') digit = true;
        else if (!(sign || c == '.' || c == 'e' || c == 'E')) return false;
    }
    if (!digit) return false;
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(word.c_str(), &end);
    // Refuses "1e" and "1.2.3", where strtof stops early, and "1e99", which overflows to infinity.
    if (end != word.c_str() + word.size() || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

bool parse_int(const std::string& word, int* out) {
    const char* begin = word.data();
    const char* end = begin + word.size();
    // from_chars takes a minus sign but no plus.
    if (begin != end && *begin == '+') ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return false;
    *out = value;
    return true;
}
