// A double of the platform layer that records every call in order and fails the calls a test
// asks it to fail.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct FakePlatform {
    std::vector<std::string> calls;     // "create_window", "message_box:SHUTDOWN ERROR:Could Not ...", ...
    std::vector<std::string> failing;   // names of calls that return failure
    int64_t counter = 0;
    // Scripted messages: each inner list is delivered in one burst; between bursts the queue is
    // empty once (one idle pass). After the last burst the fake posts nothing more.
    std::vector<std::vector<platform::Message>> bursts;
    size_t burst = 0, in_burst = 0;
    bool idle_given = false;
    std::vector<platform::Message> posted;
    platform::WindowProc procedure = nullptr;
    int64_t frequency = 1000;

    bool fails(const char* name) const;
    bool called(const std::string& call) const;
    // Index of the first call starting with prefix, or -1.
    int index_of(const std::string& prefix) const;
    std::vector<std::string> message_boxes() const;
};

// Installs a fresh fake as the platform backend for the lifetime of the guard.
class FakePlatformGuard {
public:
    FakePlatformGuard();
    ~FakePlatformGuard();
    FakePlatform& fake();
};
