// The length of the built-in production.
#pragma once

// One whole run of the production, in seconds: 126 bars of 1.92 s, ending at the wrap.
constexpr double production_seconds = 241.92;
