// The test program's operator new and delete, over the C library's heap;
// operator new fails on every thread but the test's own while an
// OthersOutOfMemory lives.
#include "allocation.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

namespace {
std::atomic<bool> othersFail{false};
std::thread::id testThread;
} // namespace

OthersOutOfMemory::OthersOutOfMemory()
{
    testThread = std::this_thread::get_id();
    othersFail.store(true);
}

OthersOutOfMemory::~OthersOutOfMemory()
{
    othersFail.store(false);
}

void* operator new(std::size_t n)
{
    if (othersFail.load(std::memory_order_relaxed) && std::this_thread::get_id() != testThread)
        throw std::bad_alloc();
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
