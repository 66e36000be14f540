// The 20 GLSL texts built into the program, looked up by their resource id (316-376).
#pragma once

// The NUL-terminated text of the shader with this resource id, or null when no shader has that id.
// The texts are constant data that live for the whole process.
const char* shader_source_text(int resource_id);
