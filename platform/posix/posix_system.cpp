// The Linux build's answers to the platform entries that are not part of the backend table.
#include "platform/platform.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

const void* load_resource(const char*, int, uint32_t* size) {
    if (size) *size = 0;
    return nullptr;
}

// A lower nice value for this thread alone (refused without the privilege).
void raise_current_thread_priority() {
#if defined(__linux__)
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -10);
#endif
}

}  // namespace platform
