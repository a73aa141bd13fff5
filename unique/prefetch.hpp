// Asking for memory ahead of its use.
#pragma once

namespace unique {

// Asks for the cache line that holds *p, to be read soon. Always inline: the
// compiler may take a call that only asks for lines as one without effect,
// and drop it.
[[gnu::always_inline]] inline void prefetch(const void* p)
{
    __builtin_prefetch(p);
}

} // namespace unique
