// Line-oriented reading of the tune tools' text formats: a comment starts with '#' at a line's start
// or after a blank (so C#4 is one token), tokens are
// separated by blanks, a quoted token may hold blanks and \xNN escapes. Every error names the file
// and line and says what was expected.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Raised by the readers; the public functions catch it and return false with its text.
struct TextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TextLine {
    std::string file;
    int number = 0;                   // 1-based
    std::vector<std::string> tokens;  // quoted tokens keep their quotes; use unquote()

    [[noreturn]] void fail(const std::string& what) const;
    // "expected <what>, found '<token>'" (or "found the end of the line").
    [[noreturn]] void expected(const std::string& what, size_t token) const;
    const std::string& token(size_t i, const std::string& what) const;
};

// Splits a whole text into its non-empty lines (comments and blank lines dropped).
std::vector<TextLine> split_lines(const std::string& text, const std::string& file);

// "name = value" written with or without blanks around '=': join_assignments makes every such item
// one token ("cc1 = 5" -> "cc1=5"), split_assignment turns a line's first item into three tokens
// ("polyphony=8" -> "polyphony", "=", "8").
void join_assignments(TextLine& line);
void split_assignment(TextLine& line);

// Parses a decimal integer in [low, high]; fails the line with "expected <what> (low to high)".
int64_t parse_integer(const TextLine& line, size_t token, int64_t low, int64_t high, const std::string& what);
bool is_integer(const std::string& token);

// The text inside a quoted token with its escapes resolved (\\, \", \xNN).
std::string unquote(const TextLine& line, size_t token);
// The quoted form of a byte string, escaping bytes outside printable ASCII.
std::string quote(const std::string& bytes);

// Whole files (platform/safe_file.h): "<path>: is a directory", "<path>: no such file or directory".
bool read_text_file(const std::string& path, std::string& out, std::string& error);
bool read_binary_file(const std::string& path, std::vector<uint8_t>& out, std::string& error);
// Writes by the output rule of platform/safe_file.h: a failed write leaves no partial output and
// the old file as it was; failures read "cannot write <path>: <reason>".
bool write_file_atomically(const std::string& path, const void* data, size_t size, std::string& error);
