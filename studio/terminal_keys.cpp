/*
 * Puts the terminal into input without echo or line buffering and polls it for one key at a time,
 * once for Windows and once for termios. Start comes first and stop puts the saved mode back;
 * while the terminal is not active, a poll answers -1.
 */
#include "studio/terminal_keys.h"

#if defined(_WIN32)
#include <conio.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
// The console hands over single key presses without echo through the C runtime's own calls.
void terminal_start(Terminal& t) {
    t.status = ::_isatty(2);
    t.active = ::_isatty(0);
}

void terminal_stop(Terminal& t) { t.active = false; }

int terminal_key(Terminal& t) {
    // _getch would wait for a key, so _kbhit is asked first.
    if (!t.active || !::_kbhit()) return -1;
    return ::_getch();
}
#else
namespace {
termios saved;
}

void terminal_start(Terminal& t) {
    t.status = ::isatty(STDERR_FILENO);
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at zero, read returns at once, with 0 bytes when no key waits.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    t.active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void terminal_stop(Terminal& t) {
    if (t.active) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    t.active = false;
}

int terminal_key(Terminal& t) {
    if (!t.active) return -1;
    unsigned char c;
    return ::read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}
#endif
