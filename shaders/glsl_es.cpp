/*
 * Rewrites a shader by text replacement, without parsing GLSL. convert_to_glsl_es drops the
 * version line and renames the built-in variables in the body; the sets of indices found on the
 * way decide which declarations go into a header. The result is joined at the end as version,
 * extensions, header and body. The vertex and fragment texts are converted in separate calls and
 * fit together only because both use the same varying names. shader_stage_of_path finds the stage
 * to pass from a file name.
 */
#include "shaders/glsl_es.h"

#include <cctype>
#include <set>

#include "platform/web/gl_layer_names.h"

namespace {

// The cast matters: std::isalnum is undefined for a negative char, which a non-ASCII byte can be.
bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Replaces every whole-identifier occurrence of `name` with `by`.
std::string replace_identifier(const std::string& text, const std::string& name, const std::string& by) {
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t found = text.find(name, at);
        if (found == std::string::npos) break;
        const bool starts = found == 0 || !identifier_char(text[found - 1]);
        const bool ends = found + name.size() >= text.size() || !identifier_char(text[found + name.size()]);
        out.append(text, at, found - at);
        // A match inside a longer name, such as "texture2D" in "texture2DProj", is copied as it
        // was. The search goes on in the input and not in `out`, so a replacement that contains
        // the name is not replaced again.
        out += starts && ends ? by : name;
        at = found + name.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

// gl_TexCoord[N] and gl_MultiTexCoordN become plain names; the units used are collected.
std::string replace_indexed(const std::string& text, const std::string& prefix, bool bracketed,
                            const std::string& replacement_prefix, std::set<int>* units) {
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t found = text.find(prefix, at);
        if (found == std::string::npos) break;
        size_t p = found + prefix.size();
        if (bracketed) {
            while (p < text.size() && text[p] == ' ') ++p;
            // The name without an index is copied with the spaces after it, and the search resumes
            // there.
            if (p >= text.size() || text[p] != '[') {
                out.append(text, at, p - at);
                at = p;
                continue;
            }
            ++p;
            while (p < text.size() && text[p] == ' ') ++p;
        }
        size_t digits = p;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        size_t end = digits;
        if (bracketed) {
            while (end < text.size() && text[end] == ' ') ++end;
            if (end >= text.size() || text[end] != ']') digits = p;  // not a constant index: left alone
            ++end;
        }
        // No digits, or an index such as [i] or [1+1], ends here. Only the prefix is copied, and
        // moving past it keeps the loop from finding the same place again.
        if (digits == p) {
            out.append(text, at, found + prefix.size() - at);
            at = found + prefix.size();
            continue;
        }
        // For example "gl_TexCoord[ 2 ].xy" becomes "tex_coord_2.xy" and 2 joins the units; `end`
        // is already past the bracket.
        const int unit = std::stoi(text.substr(p, digits - p));
        units->insert(unit);
        out.append(text, at, found - at);
        out += replacement_prefix + std::to_string(unit);
        at = end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// The text without its #version line.
std::string without_version(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t first = start;
        while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
        if (text.compare(first, 8, "#version") == 0) {
            // Takes the line's newline with it. A version line that ends the text has none, and
            // end + 1 would then be out of range for substr.
            return text.substr(0, start) + text.substr(end < text.size() ? end + 1 : end);
        }
        start = end + 1;
    }
    return text;
}

}  // namespace

std::string convert_to_glsl_es(const std::string& text, ShaderStage stage) {
    std::string body = without_version(text);
    std::set<int> tex_units, multi_units;
    // Runs for both stages with the same prefix, because varyings are matched by name at link
    // time.
    body = replace_indexed(body, "gl_TexCoord", true, "tex_coord_", &tex_units);

    std::string extensions, header;
    if (stage == ShaderStage::fragment) {
        // GLSL ES gives fragment floats no default precision, so this has to stand before the
        // varyings and vec4 declarations added below.
        header +=
            "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
            "precision highp float;\n"
            "precision highp int;\n"
            "#else\n"
            "precision mediump float;\n"
            "#endif\n";
    } else {
        body = replace_identifier(body, "gl_Vertex", gl_layer_position_attribute);
        body = replace_indexed(body, "gl_MultiTexCoord", false, "vertex_tex_coord_", &multi_units);
        // Searched after the renaming, so the attribute is declared only for a body that uses it.
        if (body.find(gl_layer_position_attribute) != std::string::npos)
            header += std::string("attribute vec4 ") + gl_layer_position_attribute + ";\n";
        for (int unit : multi_units) header += "attribute vec4 vertex_tex_coord_" + std::to_string(unit) + ";\n";
    }
    for (int unit : tex_units) header += "varying vec4 tex_coord_" + std::to_string(unit) + ";\n";
    if (stage == ShaderStage::fragment) {
        // Outputs past the first need the draw-buffers extension; without it they go nowhere, as
        // on a framebuffer with one colour attachment.
        std::set<int> outputs;
        // The set holds an index once however often the body writes to it, so each output gets one
        // definition.
        body = replace_indexed(body, "gl_FragData", true, "fragment_output_", &outputs);
        bool extension = false;
        for (int unit : outputs) {
            const std::string name = "fragment_output_" + std::to_string(unit);
            if (unit == 0) {
                header += "#define " + name + " gl_FragData[0]\n";
                continue;
            }
            if (!extension) extensions += "#extension GL_EXT_draw_buffers : enable\n";
            extension = true;
            // For output 1 the name stands for gl_FragData[1] with the extension; otherwise it is
            // a plain global vec4, so that assignments to it still compile.
            header += "#ifdef GL_EXT_draw_buffers\n#define " + name + " gl_FragData[" + std::to_string(unit) +
                      "]\n#else\nvec4 " + name + ";\n#endif\n";
        }
    }
    if (stage == ShaderStage::fragment && body.find("texture2D") != std::string::npos) {
        // Render targets repeat: the coordinates wrap here, the texture itself is clamped.
        header += "vec4 texture2D_repeat(sampler2D s, vec2 p) { return texture2D(s, fract(p)); }\n";
        // Only the body is renamed. Renaming the header too would make the helper call itself, and
        // GLSL forbids recursion.
        body = replace_identifier(body, "texture2D", "texture2D_repeat");
    }
    // The order is fixed by the language: #version comes first, #extension before any other code,
    // and declarations before their use.
    return "#version 100\n" + extensions + header + body;
}

bool shader_stage_of_path(const std::string& path, ShaderStage* stage) {
    auto ends_with = [&](const char* suffix) {
        const std::string s(suffix);
        // The size test keeps the subtraction from wrapping for a path shorter than the suffix.
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    // When neither suffix matches, *stage is left unwritten.
    if (ends_with(".vert")) *stage = ShaderStage::vertex;
    else if (ends_with(".frag")) *stage = ShaderStage::fragment;
    else return false;
    return true;
}
