// Counts, on the thread that watches, the calls a real-time run must never make: memory allocation
// and release, mutex locks and file access. The program's own malloc, free, pthread_mutex_lock,
// open and write stand in front of the C library's (the program exports them, so a plugin loaded
// into it calls them too).
#pragma once

enum RealtimeCall { call_allocation = 0, call_lock = 1, call_file = 2, realtime_call_kinds = 3 };

void realtime_watch(bool on);
long realtime_calls(RealtimeCall kind);
void realtime_reset();
