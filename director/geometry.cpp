/*
 * Prepares the vertex data that depends on the window size. set_up_window_geometry computes the
 * layout first, because the radius and size it hands to the two builders come from there. The
 * builders overwrite global arrays of x, y pairs, three unshared vertices per triangle.
 */
#include "director/geometry.h"

#include <cmath>

#include "director/director.h"
#include "gl/atlas.h"
#include "gl/shell_state.h"

int corner_fan[corner_fan_vertices * 2];
float triangle_figure[triangle_figure_vertices * 2];

void make_corner_fan(int radius) {
    // P1..P10 trace the quarter circle of radius r about (r, r) from (0, r) to (r, 0).
    const float r = static_cast<float>(radius);
    int points[11][2] = {{0, 0}};
    for (int k = 1; k <= 10; ++k) {
        // Steps of 10 degrees: with radius 10, k = 4 gives 30 degrees and the rounded point (1,
        // 5).
        const float a = static_cast<float>(k - 1) * 0.17453294f;
        points[k][0] = static_cast<int>(std::nearbyint(r - r * std::cos(a)));
        points[k][1] = static_cast<int>(std::nearbyint(r - r * std::sin(a)));
    }
    int* v = corner_fan;
    for (int k = 1; k <= 9; ++k) {
        // Sharing P0, the square corner, makes the triangles cover the area outside the arc.
        const int* tri[3] = {points[0], points[k], points[k + 1]};
        for (const int* p : tri) {
            *v++ = p[0];
            *v++ = p[1];
        }
    }
}

void make_triangle_figure(int size) {
    const float n = static_cast<float>(size);
    const float h = static_cast<float>(size / 2);
    struct Point {
        float x, y;
    };
    auto at = [](float radius, float angle) {
        return Point{radius * std::cos(angle), radius * std::sin(angle)};
    };
    // At half the radius, a, b and c sit on the side midpoints of the large triangle d, e, f, so
    // the middle stays empty. An odd size rounds the half down and moves them slightly inward.
    const Point a = at(h, 5.759587f), b = at(h, 3.6651917f), c = at(h, 1.5707964f);
    const Point d = at(n, 4.712389f), e = at(n, 2.6179938f), f = at(n, 0.5235988f);
    // Each corner triangle twice, with opposite windings: one copy survives back-face culling.
    const Point order[triangle_figure_vertices] = {a, d, b, b, e, c, c, f, a,
                                                   b, d, a, c, e, b, a, f, c};
    for (int i = 0; i < triangle_figure_vertices; ++i) {
        triangle_figure[2 * i] = order[i].x;
        triangle_figure[2 * i + 1] = order[i].y;
    }
}

void set_up_window_geometry(int width, int height) {
    shell.window_width = width;
    shell.window_height = height;
    reset_frame_statistics();
    shell.layout = compute_screen_layout(width, height);
    make_corner_fan(shell.layout.corner_radius);
    make_triangle_figure(shell.layout.triangle_size);
    build_atlas_quads(shell.layout);
}
