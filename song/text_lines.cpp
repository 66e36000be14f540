/*
 * Breaks a text into numbered lines of tokens and gives the parsers their shared checks and error
 * messages. A reader calls split_lines first, may then normalize assignments with join_assignments
 * or split_assignment, and fetches tokens through token(), which throws when one is absent. The
 * throwing helpers do not return, so code after a failed check can rely on it. quote and unquote
 * convert between raw bytes and the escaped form.
 */
#include "song/text_lines.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/safe_file.h"

void TextLine::fail(const std::string& what) const {
    throw TextError(file + ":" + std::to_string(number) + ": " + what);
}

void TextLine::expected(const std::string& what, size_t i) const {
    if (i < tokens.size()) fail("expected " + what + ", found '" + tokens[i] + "'");
    fail("expected " + what + ", found the end of the line");
}

const std::string& TextLine::token(size_t i, const std::string& what) const {
    if (i >= tokens.size()) expected(what, i);
    return tokens[i];
}

std::vector<TextLine> split_lines(const std::string& text, const std::string& file) {
    std::vector<TextLine> lines;
    // Counts dropped lines as well, so that reported numbers match the text.
    int number = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Lets texts with CR LF line ends read like those with LF.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        TextLine line{file, number, {}};
        size_t i = 0;
        while (i < raw.size()) {
            const char c = raw[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                break;  // a comment starts at the line's start or after a blank: C#4 is a note
            } else if (c == '"') {
                // Stepping over two characters at a backslash keeps \" from closing the token. A
                // backslash at the very end pushes j past the size, which the >= test below
                // catches.
                size_t j = i + 1;
                while (j < raw.size() && raw[j] != '"') j += raw[j] == '\\' ? 2 : 1;
                if (j >= raw.size()) line.fail("expected a closing '\"'");
                line.tokens.push_back(raw.substr(i, j + 1 - i));
                i = j + 1;
            } else {
                // An unquoted token also ends at a quote, so name="a b" becomes name= and "a b";
                // join_assignments puts them together again.
                size_t j = i;
                while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t' && raw[j] != '"') ++j;
                line.tokens.push_back(raw.substr(i, j - i));
                i = j;
            }
        }
        if (!line.tokens.empty()) lines.push_back(std::move(line));
        if (end == text.size()) break;
    }
    return lines;
}

void join_assignments(TextLine& line) {
    std::vector<std::string>& t = line.tokens;
    // The three branches take "a = 5", "a =5" and "a= 5". Stepping i back after a merge compares
    // the next token with the joined one. Tokens must not be empty, as front() and back() are
    // read; split_lines makes none that are.
    for (size_t i = 1; i < t.size(); ++i) {
        const bool alone = t[i] == "=";
        if (alone && i + 1 < t.size()) {
            t[i - 1] += "=" + t[i + 1];
            t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i) + 2);
            --i;
        } else if (!alone && t[i].front() == '=' && t[i - 1].back() != '=') {
            t[i - 1] += t[i];
            t.erase(t.begin() + static_cast<long>(i));
            --i;
        } else if (t[i - 1].size() > 1 && t[i - 1].back() == '=' && !alone) {
            t[i - 1] += t[i];
            t.erase(t.begin() + static_cast<long>(i));
            --i;
        }
    }
}

void split_assignment(TextLine& line) {
    std::vector<std::string>& t = line.tokens;
    if (t.empty() || t[0] == "=") return;
    const size_t eq = t[0].find('=');
    if (eq != std::string::npos) {
        // The value is copied before the resize cuts it off. For "name=" it is empty and not
        // inserted, so a following token takes its place.
        std::string value = t[0].substr(eq + 1);
        t[0].resize(eq);
        t.insert(t.begin() + 1, "=");
        if (!value.empty()) t.insert(t.begin() + 2, value);
    } else if (t.size() > 1 && t[1].size() > 1 && t[1][0] == '=') {
        std::string value = t[1].substr(1);
        t.erase(t.begin() + 1);
        t.insert(t.begin() + 1, {std::string(1, '='), std::move(value)});
    }
}

bool is_integer(const std::string& token) {
    // A sign counts only when something follows it, so "-" alone is no integer.
    size_t i = token.size() > 1 && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (i == token.size()) return false;
    for (; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return false;
    // At most 18 characters, sign included, which fits 64 bits: callers can use std::stoll without
    // an overflow exception.
    return token.size() < 19;
}

int64_t parse_integer(const TextLine& line, size_t token, int64_t low, int64_t high, const std::string& what) {
    // One text serves a missing token, a malformed one and a value outside the inclusive range.
    const std::string range = what + " (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    const std::string& t = line.token(token, range);
    if (!is_integer(t)) line.expected(range, token);
    const int64_t value = std::stoll(t);
    if (value < low || value > high) line.expected(range, token);
    return value;
}

std::string unquote(const TextLine& line, size_t token) {
    const std::string& t = line.token(token, "a quoted text");
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') line.expected("a quoted text", token);
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] != '\\') {
            out.push_back(t[i]);
            continue;
        }
        // Zero when the backslash stands right before the closing quote, which then ends in the
        // failure below instead of taking the quote as escaped.
        const char e = i + 2 < t.size() ? t[i + 1] : '\0';
        if (e == '\\' || e == '"') {
            out.push_back(e);
            ++i;
        } else if (e == 'x' && i + 4 < t.size() && std::isxdigit(static_cast<unsigned char>(t[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(t[i + 3]))) {
            // \x41 yields the byte 'A'; adding 3 here and 1 in the loop passes all four
            // characters.
            out.push_back(static_cast<char>(std::stoi(t.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            line.fail("expected \\\\, \\\" or \\xNN in the quoted text " + t);
        }
    }
    return out;
}

std::string quote(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Without the unsigned cast, a byte above 0x7F could be negative and print as more than
        // two hex digits.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u > 0x7E || c == '#') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool read_binary_file(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    return read_input_file(path.c_str(), out, error);
}

// Bytes are copied unchanged, line ends included, and out keeps its old content when the read
// fails.
bool read_text_file(const std::string& path, std::string& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!read_binary_file(path, bytes, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool write_file_atomically(const std::string& path, const void* data, size_t size, std::string& error) {
    return write_output_file(path.c_str(), data, size, error);
}
