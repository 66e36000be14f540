// Running the production: the live loop, and the deterministic run that writes screenshots.
#pragma once

#include "app/command_line.h"

// The entry's whole life: window and start-up, the message and frame loop, shutdown. Returns the
// exit code.
int run_production(const AppOptions& options);
