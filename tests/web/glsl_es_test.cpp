// The shader converter: its rules on small texts, and every shader of the production through the
// reference front end in ES mode, each fragment shader linked with the shared vertex shader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gl/programs.h"
#include "shaders/glsl_es.h"

namespace {

// One conversion check: `in` is converted for `stage`, then every text in `present` must occur in
// the result and no text in `absent` may. Matching is by plain substring, so neither order nor
// number of occurrences is checked.
struct Case {
    const char* name;
    ShaderStage stage;
    const char* in;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

TEST(GlslEs, ConversionRules) {
    const Case cases[] = {
        {"vertex inputs become attributes and varyings", ShaderStage::vertex,
         "#version 110\nvoid main() { gl_Position = gl_Vertex; gl_TexCoord[0] = gl_MultiTexCoord0; }\n",
         {"attribute vec4 vertex_position;", "attribute vec4 vertex_tex_coord_0;", "varying vec4 tex_coord_0;",
          "gl_Position = vertex_position;", "tex_coord_0 = vertex_tex_coord_0;"},
         {"gl_Vertex", "gl_MultiTexCoord", "gl_TexCoord", "#version 110", "precision"}},
        {"fragment reads repeat and get default precisions", ShaderStage::fragment,
         "#version 110\nuniform sampler2D texture;\nvoid main() { gl_FragColor = texture2D(texture, gl_TexCoord[0].xy); }\n",
         {"precision highp float;", "precision mediump float;", "varying vec4 tex_coord_0;",
          "vec4 texture2D_repeat(sampler2D s, vec2 p) { return texture2D(s, fract(p)); }",
          "gl_FragColor = texture2D_repeat(texture, tex_coord_0.xy);"},
         {"gl_TexCoord", "attribute"}},
        {"other units and spaced indices", ShaderStage::fragment,
         "#version 110\nvoid main() { gl_FragColor = gl_TexCoord [ 1 ] + gl_TexCoord[2]; }\n",
         {"varying vec4 tex_coord_1;", "varying vec4 tex_coord_2;", "gl_FragColor = tex_coord_1 + tex_coord_2;"},
         {"tex_coord_0", "texture2D_repeat"}},
        {"only whole identifiers are renamed", ShaderStage::fragment,
         "#version 110\nvec4 my_texture2D(vec4 v) { return v; }\nvoid main() { gl_FragColor = my_texture2D(vec4(1.0)); }\n",
         {"my_texture2D(vec4 v)", "= my_texture2D(vec4(1.0))"},
         {"my_texture2D_repeat"}},
        {"outputs past the first only with the draw-buffers extension", ShaderStage::fragment,
         "#version 110\nvoid main() { gl_FragData[0] = vec4(1.0); gl_FragData[1] = vec4(0.5); }\n",
         {"#version 100\n#extension GL_EXT_draw_buffers : enable\n", "#define fragment_output_0 gl_FragData[0]",
          "#ifdef GL_EXT_draw_buffers\n#define fragment_output_1 gl_FragData[1]\n#else\nvec4 fragment_output_1;\n#endif",
          "fragment_output_0 = vec4(1.0); fragment_output_1 = vec4(0.5);"},
         {"gl_FragData[1] ="}},
        {"a text without a version line", ShaderStage::fragment, "void main() { gl_FragColor = vec4(1.0); }\n",
         {"void main() { gl_FragColor = vec4(1.0); }"}, {}},
    };
    for (const Case& c : cases) {
        const std::string out = convert_to_glsl_es(c.in, c.stage);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. It also holds for the case whose input has no version line: the converter
        // has to put one there.
        EXPECT_EQ(out.rfind("#version 100\n", 0), 0u) << c.name << "\n" << out;
        for (const char* p : c.present) EXPECT_NE(out.find(p), std::string::npos) << c.name << ": " << p << "\n" << out;
        // The substrings must be narrow enough to spare legitimate output. The draw-buffers case
        // forbids "gl_FragData[1] =" with its equals sign, because the expected #define line
        // itself contains gl_FragData[1].
        for (const char* a : c.absent) EXPECT_EQ(out.find(a), std::string::npos) << c.name << ": " << a << "\n" << out;
    }
}

TEST(GlslEs, StageFromFileName) {
    // Starts as the other stage, so the first check passes only if the call really stores vertex;
    // the second then has to change it back.
    ShaderStage stage = ShaderStage::fragment;
    EXPECT_TRUE(shader_stage_of_path("shaders/pass_through.vert", &stage));
    EXPECT_EQ(stage, ShaderStage::vertex);
    EXPECT_TRUE(shader_stage_of_path("copy_program.frag", &stage));
    EXPECT_EQ(stage, ShaderStage::fragment);
    EXPECT_FALSE(shader_stage_of_path("notes.txt", &stage));
    // A bare "frag" has no dot, so the ending alone does not make it a shader name.
    EXPECT_FALSE(shader_stage_of_path("frag", &stage));
}

// Returns the file's bytes unchanged; a file that cannot be opened gives an empty string.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the
// validator is started on it.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives the command's exit code, or -1 if no process could be started. system() returns a wait
// status, not the code itself: on Linux an exit code of 2 arrives as 512, and WEXITSTATUS turns it
// back into 2.
int run(const std::string& command) {
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

TEST(GlslEs, EveryShaderIsValidGlslEsAndLinksWithTheVertexShader) {
    const std::string validator = DRIFTWANE_GLSLANG_VALIDATOR;
    // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing, so both that
    // and an empty path skip the test.
    if (validator.empty() || validator.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "glslangValidator is missing (Debian package glslang-tools)";
    const std::string dir = ::testing::TempDir() + "/glsl_es";
    ASSERT_EQ(run("mkdir -p " + dir), 0);
    std::istringstream files(DRIFTWANE_SHADER_FILES);
    // `vertex` keeps the path of the converted vertex shader, `fragments` one path per fragment
    // shader; linking waits until the whole list is read, so the files may come in any order.
    std::string file, vertex;
    std::vector<std::string> fragments;
    while (std::getline(files, file, '|')) {
        ShaderStage stage;
        ASSERT_TRUE(shader_stage_of_path(file, &stage)) << file;
        // The substring keeps its slash, so "shaders/a.frag" becomes dir + "/a.frag". The
        // extension must survive, as the validator picks the stage from it.
        const std::string out = dir + file.substr(file.find_last_of('/'));
        write(out, convert_to_glsl_es(read(file), stage));
        // Version 100 puts the validator in ES mode.
        EXPECT_EQ(run(validator + " " + out), 0) << out << " is not valid GLSL ES 1.00";
        (stage == ShaderStage::vertex ? vertex : fragments.emplace_back()) = out;
    }
    ASSERT_FALSE(vertex.empty());
    EXPECT_EQ(fragments.size(), static_cast<size_t>(program_count));  // one fragment shader per program
    // Each fragment shader gets its own link with the vertex shader, since two in one link would
    // both define main.
    for (const std::string& f : fragments) EXPECT_EQ(run(validator + " -l " + vertex + " " + f), 0) << f << " does not link";
}

}  // namespace
