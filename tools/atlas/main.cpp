// driftwane-atlas: builds the atlas image from the art in assets/atlas/.
//   driftwane-atlas <source dir> [--cpp <file>] [--png <file>] [--png-x3 <file>] [--preview <file>]
// --cpp writes the embedded image, --png the atlas as it is, --png-x3 enlarged three times (as it
// reads at ui_scale 3), --preview a 1280 x 720 picture of text and sprites drawn from it.
#include "atlas_compose.h"
#include "image_output.h"
#include "preview.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s <source dir> [--cpp|--png|--png-x3|--preview <file>]...\n", argv[0]);
        return 2;
    }
    Canvas atlas;
    std::string error;
    if (!build_atlas(argv[1], atlas, error)) {
        std::fprintf(stderr, "driftwane-atlas: %s\n", error.c_str());
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i], path = argv[i + 1];
        bool ok = false;
        if (option == "--cpp") ok = write_image_source(atlas, path, error);
        else if (option == "--png") ok = write_png(atlas, 1, path, error);
        else if (option == "--png-x3") ok = write_png(atlas, 3, path, error);
        else if (option == "--preview") ok = write_png(render_preview(bottom_up_bgr(atlas).data(), 3), 1, path, error);
        else error = "unknown option " + option;
        if (!ok) {
            std::fprintf(stderr, "driftwane-atlas: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
