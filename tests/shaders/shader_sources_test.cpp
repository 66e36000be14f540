// The lookup by resource id returns exactly the text of the file named after the program.
#include "shader_sources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read_file(const std::string& name) {
    std::ifstream in(std::string(DRIFTWANE_SHADER_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct IdAndFile {
    int resource_id;
    const char* file;
};

// The pairs of the program table: resource id and the program the text belongs to.
constexpr IdAndFile ids_and_files[] = {
    {316, "pass_through.vert"},          {332, "copy_program.frag"},
    {317, "blur_h_program.frag"},        {318, "blur_v_program.frag"},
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
        SCOPED_TRACE(entry.file);
        const char* text = shader_source_text(entry.resource_id);
        ASSERT_NE(text, nullptr);
        const std::string expected = read_file(entry.file);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(std::string(text), expected);
        EXPECT_EQ(std::string(text).rfind("#version 110", 0), 0u);
    }
}

TEST(ShaderSources, UnknownIdsGiveNull) {
    for (int id : {0, -1, 259, 315, 319, 321, 333, 360, 362, 377, 65536 + 316}) {
        EXPECT_EQ(shader_source_text(id), nullptr) << id;
    }
}

}  // namespace
