// The production as it ships, compiled from the text embedded at build time.
#pragma once

#include "director/production_model.h"

// The embedded text (a C string) and its name in messages.
const char* shipped_production_text();
constexpr const char* shipped_production_name = "driftwane.production";

// Compiled on first use and kept for the life of the process; null only if the embedded text does
// not compile (the build checks that it does).
const Production* shipped_production();
