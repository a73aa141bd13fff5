// Allocation that fails on every thread but the test's own, as a helper
// thread's does where the system has no more memory for it: the test
// program's operator new, in allocation.cpp, fails so while one of these
// lives.
#pragma once

struct OthersOutOfMemory {
    OthersOutOfMemory();
    ~OthersOutOfMemory();
    OthersOutOfMemory(const OthersOutOfMemory&) = delete;
    OthersOutOfMemory& operator=(const OthersOutOfMemory&) = delete;
};
