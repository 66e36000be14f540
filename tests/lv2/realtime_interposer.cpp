/*
 * Stands in front of the C library's allocation, mutex and file functions so that calls to them
 * can be counted. Each wrapper notes a call of its kind, hands its arguments on and returns what
 * the real function gives. The counters are shared by all threads, but a call adds to them only
 * while its own thread has watching switched on. A test resets the counters, watches around the
 * code it measures, then reads the totals.
 */
#include "tests/lv2/realtime_interposer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

#include <atomic>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

// One flag per thread, so that calls made meanwhile by threads that do not watch stay out of the
// totals.
thread_local bool watching = false;
std::atomic<long> counts[realtime_call_kinds];

inline void note(RealtimeCall kind) {
    if (watching) counts[kind].fetch_add(1, std::memory_order_relaxed);
}

template <typename F>
F next(const char* name) {
    // RTLD_NEXT searches after the current object; a lookup from the start could find the wrapper
    // itself and recurse without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void realtime_watch(bool on) { watching = on; }
long realtime_calls(RealtimeCall kind) { return counts[kind].load(); }
void realtime_reset() {
    for (auto& c : counts) c.store(0);
}

extern "C" {

void* malloc(size_t size) {
    // The allocation wrappers go to the __libc_ entry points instead of next(), because dlsym may
    // itself allocate and would arrive here again.
    note(call_allocation);
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    note(call_allocation);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    note(call_allocation);
    return __libc_realloc(p, size);
}
void free(void* p) {
    // Freeing null releases nothing, so it is not counted.
    if (p) note(call_allocation);
    __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t size) {
    note(call_allocation);
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
    note(call_allocation);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    note(call_allocation);
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    note(call_lock);
    return real(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    note(call_lock);
    return real(m);
}

int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list ap;
    va_start(ap, flags);
    // Without O_CREAT a caller may leave the mode out, and reading an absent argument is
    // undefined, so 0 is handed on.
    const mode_t mode = (flags & O_CREAT) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    note(call_file);
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & O_CREAT) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    note(call_file);
    return real(dir, path, flags, mode);
}
FILE* fopen(const char* path, const char* mode) {
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    note(call_file);
    return real(path, mode);
}
ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    note(call_file);
    return real(fd, data, size);
}
size_t fwrite(const void* data, size_t size, size_t n, FILE* file) {
    static const auto real = next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    note(call_file);
    return real(data, size, n, file);
}

}  // extern "C"
