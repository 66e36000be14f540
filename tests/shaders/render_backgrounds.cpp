// Renders every background as the composition shows it: 640 x 360 into the half-size target of a
// 1280 x 720 window, then stretched 2 x 2 with the nearest filter. Writes one PNG per background and
// time, plus a contact sheet, into the folder given (default /tmp/shaders_png). Not a test: for looking.
//   shaders_render_backgrounds [folder]
#include "gl_harness.h"
#include "shader_sources.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Rows arrive bottom first, as glReadPixels delivers them, with four bytes per pixel and no
// padding, so the buffer must hold width * height * 4 bytes. Returns false when the file can't be
// opened or libpng reports an error; in the second case a partly written file may stay on disk.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba_bottom_up) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. It has to
    // stand before the writing calls, so that a failure in any of them frees the structs and
    // closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first, so the loop walks down from the last row. At 1280 x 720 the
    // first row written starts at byte 719 * 1280 * 4.
    for (int y = height - 1; y >= 0; --y) png_write_row(png, &rgba_bottom_up[size_t(y) * width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// One picture to take: the name goes into the file name and messages, fragment_id picks the shader
// text, and the rest become uniforms.
struct Shot {
    const char* name;
    int fragment_id;
    float time, value, value2;
    int type;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp/shaders_png";
    // Creates just the last part of the path, so its parent must exist. A folder that is already
    // there is fine; if none could be made, the first write_png fails and the run ends with 1.
    mkdir(folder.c_str(), 0755);
    std::string error;
    if (!gl_harness::ensure_context(&error)) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    const int window_width = 1280, window_height = 720;
    // The two times of a background stand next to each other, which puts them side by side on the
    // contact sheet. The 20 entries fill its 4 x 5 cells exactly: a 21st would get a negative cy,
    // so rows must grow with this table.
    const Shot shots[] = {
        {"bg_structure_program", 354, 0.0f, 0.0f, 0.0f, 0},  {"bg_structure_program", 354, 13.0f, 0.5f, 0.0f, 0},
        {"bg_mountains_program", 355, 0.0f, 0.0f, 0.0f, 0},  {"bg_mountains_program", 355, 13.0f, 0.5f, 0.0f, 0},
        {"bg_tunnel_program", 356, 0.0f, 0.0f, 0.0f, 0},     {"bg_tunnel_program", 356, 13.0f, 0.5f, 0.0f, 0},
        {"bg_towers_program", 357, 0.0f, 0.0f, 0.0f, 0},     {"bg_towers_program", 357, 13.0f, 0.25f, 0.0f, 0},
        {"bg_tube_program", 376, 0.0f, 0.0f, 0.0f, 0},       {"bg_tube_program", 376, 13.0f, 0.5f, 0.0f, 0},
        {"bg_grid_program", 361, 0.0f, 0.0f, 0.0f, 0},       {"bg_grid_program", 361, 13.0f, -4.0f, 0.0f, 0},
        {"bg_sponge_program", 368, 0.0f, 0.0f, 0.0f, 0},     {"bg_sponge_program", 368, 13.0f, 0.5f, 0.0f, 1},
        {"bg_cells_program", 375, 0.0f, 0.0f, 0.0f, 0},      {"bg_cells_program", 375, 13.0f, 0.5f, 0.0f, 0},
        {"bg_dots_program", 363, 0.0f, 0.0f, 0.0f, 0},       {"bg_dots_program", 363, 13.0f, 0.5f, 0.0f, 0},
        {"bg_pores_program", 364, 0.0f, 0.0f, 0.0f, 0},      {"bg_pores_program", 364, 13.0f, 0.5f, 0.0f, 0},
    };
    std::string log;
    GLuint copy = gl_harness::build_program(shader_source_text(316), shader_source_text(332), &log);
    gl_harness::Target half = gl_harness::make_target(window_width / 2, window_height / 2);
    gl_harness::Target scene = gl_harness::make_target(window_width, window_height);
    // Contact sheet: every shot at a quarter of the window size, two shots (times) per row.
    const int cell_w = window_width / 4, cell_h = window_height / 4, columns = 4, rows = 5;
    std::vector<uint8_t> sheet(size_t(cell_w) * columns * cell_h * rows * 4, 0);
    int index = 0;
    for (const Shot& shot : shots) {
        GLuint program = gl_harness::build_program(shader_source_text(316), shader_source_text(shot.fragment_id), &log);
        if (!program) {
            std::fprintf(stderr, "%s: %s\n", shot.name, log.c_str());
            return 1;
        }
        glUseProgram(program);
        // The value is sent under two names because bg_towers_program declares value1 where the
        // other backgrounds declare value.
        gl_harness::set_uniforms(program, {gl_harness::uniform_vec2("resolution", 0.5f, 0.5f),
                                           gl_harness::uniform_float("time", shot.time),
                                           gl_harness::uniform_float("value", shot.value),
                                           gl_harness::uniform_float("value1", shot.value),
                                           gl_harness::uniform_float("value2", shot.value2),
                                           gl_harness::uniform_int("type", shot.type)});
        gl_harness::draw_quad(half, window_width, window_height);
        glUseProgram(copy);
        glBindTexture(GL_TEXTURE_2D, half.texture);
        // The sampler takes a texture unit number, here unit 0, and not the name of the texture
        // bound above.
        gl_harness::set_uniforms(copy, {gl_harness::uniform_int("texture", 0)});
        gl_harness::draw_quad(scene, window_width, window_height);
        // A program that is still current is merely marked for deletion, so it is released first.
        glUseProgram(0);
        glDeleteProgram(program);
        std::vector<uint8_t> pixels = gl_harness::read_pixels(scene);
        char path[512];
        // The time is cut to whole seconds, giving _t00 and _t13. Two shots of one background
        // within the same second would overwrite each other.
        std::snprintf(path, sizeof path, "%s/%s_t%02d.png", folder.c_str(), shot.name, int(shot.time));
        if (!write_png(path, window_width, window_height, pixels)) return 1;
        std::printf("%s (time %.1f, value %.2f, type %d)\n", path, shot.time, shot.value, shot.type);
        // The sheet is stored bottom row first too, so the first shots get the highest cy. Index 5
        // lands at column 1 of the second row from the top: cx = 320, cy = 3 * 180 = 540.
        int cx = (index % columns) * cell_w, cy = (rows - 1 - index / columns) * cell_h;
        for (int y = 0; y < cell_h; ++y) {
            for (int x = 0; x < cell_w; ++x) {
                // Takes every fourth pixel both ways without averaging: cell pixel (1, 2) comes
                // from window pixel (4, 8).
                const uint8_t* s = &pixels[(size_t(y * 4) * window_width + x * 4) * 4];
                uint8_t* d = &sheet[(size_t(cy + y) * cell_w * columns + cx + x) * 4];
                for (int c = 0; c < 4; ++c) d[c] = s[c];
            }
        }
        ++index;
    }
    std::string sheet_path = folder + "/backgrounds_sheet.png";
    write_png(sheet_path, cell_w * columns, cell_h * rows, sheet);
    std::printf("%s\n", sheet_path.c_str());
    return 0;
}
