// The studio's keys on a terminal: single key presses without echo or Enter, read without waiting;
// the terminal is restored on exit.
#pragma once

struct Terminal {
    bool active = false;  // standard input is a terminal in key mode
    bool status = false;  // standard error is a terminal: the status line is drawn
};

void terminal_start(Terminal& terminal);
void terminal_stop(Terminal& terminal);
// The next key pressed, or -1 when none is waiting.
int terminal_key(Terminal& terminal);
