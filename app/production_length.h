// The length of the production being played.
#pragma once

// One whole run of the production, in seconds: its schedule's bars of 1.92 s, ending at the wrap
// (126 bars, 241.92 s for the shipped one). Set when a production is installed.
extern double production_seconds;
