// The lookup by resource id returns exactly the text of the file named after the program.
#include "shader_sources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps line ends as they are on disk, which the exact comparison needs. A file that
// can't be opened gives an empty string, not an error.
std::string read_file(const std::string& name) {
    std::ifstream in(std::string(DRIFTWANE_SHADER_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Ties a resource id to the file, relative to the shader folder, whose bytes the lookup must
// return.
struct IdAndFile {
    int resource_id;
    const char* file;
};

// The pairs of the program table: resource id and the program the text belongs to.
constexpr IdAndFile ids_and_files[] = {
    {316, "pass_through.vert"},          {332, "copy_program.frag"},
    {317, "blur_h_program.frag"},        {318, "blur_v_program.frag"},
    {319, "soft_blur_program.frag"},
    {341, "glow_program.frag"},          {359, "radial_blur_program.frag"},
    {349, "raster_bars_program.frag"},   {350, "mirror_program.frag"},
    {320, "display_program.frag"},       {354, "bg_structure_program.frag"},
    {355, "bg_mountains_program.frag"},  {356, "bg_tunnel_program.frag"},
    {357, "bg_towers_program.frag"},     {376, "bg_tube_program.frag"},
    {361, "bg_grid_program.frag"},       {368, "bg_sponge_program.frag"},
    {375, "bg_cells_program.frag"},      {363, "bg_dots_program.frag"},
    {364, "bg_pores_program.frag"},
};

TEST(ShaderSources, EachIdGivesItsFileText) {
    for (const IdAndFile& entry : ids_and_files) {
        // Adds the file name to a failure message, since the assertions below don't mention it.
        SCOPED_TRACE(entry.file);
        const char* text = shader_source_text(entry.resource_id);
        // The null check has to come before the text is turned into a std::string, which must not
        // be built from a null pointer. A failed ASSERT leaves the whole test, so later entries
        // then go unchecked.
        ASSERT_NE(text, nullptr);
        const std::string expected = read_file(entry.file);
        // Catches a missing or empty file under its own name, before it could show up as a
        // confusing text mismatch.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(std::string(text), expected);
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test: nothing, not even a blank line, may precede the version line.
        EXPECT_EQ(std::string(text).rfind("#version 110", 0), 0u);
    }
}

TEST(ShaderSources, UnknownIdsGiveNull) {
    // Most of these sit right beside a known id, such as 315 and 333, to catch a lookup that works
    // by range. The last is 65852, which becomes 316 if cut to 16 bits, so a lookup that drops the
    // high bits fails here.
    for (int id : {0, -1, 259, 315, 321, 322, 333, 360, 362, 377, 65536 + 316}) {
        EXPECT_EQ(shader_source_text(id), nullptr) << id;
    }
}

// "type name" of every uniform declaration in the text, in order.
std::vector<std::string> declared_uniforms(const std::string& text) {
    std::vector<std::string> uniforms;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, type, name;
        // Splits on blanks, so "uniform float time;" gives "uniform", "float" and "time;".
        // Indentation and anything after the third word don't matter, but the declaration must sit
        // on one line and name one variable: "uniform float a, b;" would come out as "float a,".
        if (!(words >> keyword >> type >> name) || keyword != "uniform") continue;
        // The semicolon normally clings to the name; when a blank separates them, the name is
        // already bare.
        if (!name.empty() && name.back() == ';') name.pop_back();
        uniforms.push_back(type + " " + name);
    }
    return uniforms;
}

// The uniforms each text declares, with the types the composition sets them with (int uniforms
// are set with glUniform1i, floats with glUniform1f; a mismatch leaves the uniform unset).
TEST(ShaderSources, UniformDeclarationsMatchTheProgramTable) {
    struct Expected {
        int resource_id;
        std::vector<std::string> uniforms;
    };
    // The lists follow the order of declaration in the shader text. The vertex text 316 has no
    // entry here and gets its own check at the end.
    const std::vector<Expected> expected = {
        {332, {"sampler2D texture"}},
        {317, {"sampler2D texture", "float screen_w", "float screen_h", "float time", "float value"}},
        {318, {"sampler2D texture", "float screen_w", "float screen_h", "float time", "float value"}},
        {319, {"sampler2D texture", "float screen_w", "float screen_h", "float time", "float value"}},
        {341, {"sampler2D texture", "sampler2D texture_prv", "int screen_w", "int screen_h", "float time",
               "float step", "float value", "float value1", "float value2"}},
        {359, {"sampler2D texture", "int screen_w", "int screen_h", "float time", "float value1", "float value2",
               "float color"}},
        {349, {"sampler2D texture", "int screen_w", "int screen_h", "float time", "float number", "float alpha",
               "float speed", "float limit"}},
        {350, {"sampler2D texture", "int screen_w", "int screen_h", "float time", "float value"}},
        {320, {"sampler2D texture", "int screen_w", "int screen_h", "float time", "float flash", "float value",
               "float deform", "bool scanline", "float sync"}},
        {354, {"vec2 resolution", "float time", "float value"}},
        {355, {"vec2 resolution", "float time", "float value"}},
        {356, {"vec2 resolution", "float time", "float value"}},
        {357, {"vec2 resolution", "float time", "float value1", "float value2"}},
        {376, {"vec2 resolution", "float time", "float value"}},
        {361, {"vec2 resolution", "float time", "float value"}},
        {368, {"vec2 resolution", "float time", "int type", "float value", "float sync"}},
        {375, {"vec2 resolution", "float time", "float value"}},
        {363, {"vec2 resolution", "float time", "float value"}},
        {364, {"vec2 resolution", "float time", "float value"}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.resource_id);
        // Stops before declared_uniforms would build a string from a null pointer.
        ASSERT_NE(shader_source_text(e.resource_id), nullptr);
        // Compares whole vectors, so a missing, extra, renamed, retyped or merely reordered
        // uniform fails. Changing a declaration in a shader means changing its row above.
        EXPECT_EQ(declared_uniforms(shader_source_text(e.resource_id)), e.uniforms);
    }
    // The shared vertex text must declare no uniforms at all, so a program's uniforms all come
    // from its fragment text.
    EXPECT_TRUE(declared_uniforms(shader_source_text(316)).empty());
}

}  // namespace
