// What the page's entry asks of the browser backend beyond the platform contract.
#pragma once

namespace platform::web {

// Keeps the canvas's drawing buffer after each frame is shown (the page's stills are read from
// it). Takes effect for the GL context created next.
void keep_drawing_buffer(bool keep);

}  // namespace platform::web
