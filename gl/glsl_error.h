// The one exception-style failure of start-up: a plain text raised inside the GLSL part of
// start-up and shown by it in the "GLSL ERROR!" box.
#pragma once

struct GlslError {
    const char* text;  // static storage or a buffer that outlives the catch
};
