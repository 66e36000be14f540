// The window icon: 32 x 32 RGBA pixels, top row first.
#pragma once

#include <cstdint>

constexpr int window_icon_size = 32;
const uint8_t* window_icon_rgba();
