// The larger of two numbers, as the solver takes it everywhere: its maxima
// of X, its ranges' ends and its sizes.
#pragma once

#include <cstdint>

namespace unique {

// a when b < a, otherwise b.
constexpr int32_t max(int32_t a, int32_t b)
{
    return b < a ? a : b;
}

} // namespace unique
