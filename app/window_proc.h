// The window procedure: activation, close, keys, size, and the refused screen saver.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Result 0 for every message it handles; other messages get the default result 0 as well (the
// platform layer does its own default processing for anything not dispatched here).
intptr_t window_proc(platform::Window* window, const platform::Message& message);

// True when the message would have gone to default processing rather than being handled.
bool window_proc_passes_on(const platform::Message& message);
