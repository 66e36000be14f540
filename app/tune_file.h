// Loading a tune image from a file (--tune), once at start-up.
#pragma once

#include <cstdint>

// Reads the whole file into memory that lives until exit. False, with one line on standard error,
// when it cannot be read, is empty or is larger than any tune image (4 MiB).
bool load_tune_file(const char* path, const uint8_t** image, uint32_t* length);
