// Loading the tune of --tune from a file, once at start-up: a tune image, or (where the build has the
// tune compiler) a song text compiled as driftwane-tune builds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads or builds the tune into memory that lives until exit. False, with one line on standard
// error, when it cannot be read or built; a tune longer than the production is said to be cut.
bool load_tune_file(const char* path, const uint8_t** image, uint32_t* length);
// Every file the load read: the image, or the song with its patches, globals and speech texts. No
// output of the run may be one of them.
const std::vector<std::string>& tune_file_inputs();
