#pragma once
// Whole-number helpers of the trade arithmetic. Prices, stock, cash and their products
// come from the world's text and can be anything a 32-bit number holds, so sums and
// products are made in 64 bits and brought back into the 32-bit range, and floats are
// turned into whole numbers without leaving it.

#include <cstdint>
#include <limits>

namespace trade {

constexpr int32_t ClampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

constexpr int32_t Add(int32_t a, int64_t b) {
    return ClampToInt32(static_cast<int64_t>(a) + b);
}

constexpr int64_t Mul(int32_t a, int32_t b) {
    return static_cast<int64_t>(a) * static_cast<int64_t>(b);
}

// Truncation toward zero as a conversion to int does it, with NaN giving 0 and values
// beyond the range giving its ends.
constexpr int32_t Truncate(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// total x part / whole, rounded down (toward minus infinity), in 64 bits: the share of
// a recorded price that goes with `part` of `whole` units. 0 when whole is not positive.
constexpr int64_t Share(int32_t total, int32_t part, int32_t whole) {
    if (whole <= 0) {
        return 0;
    }
    const int64_t product = Mul(total, part);
    int64_t quotient = product / whole;
    if (product % whole != 0 && product < 0) {
        --quotient;
    }
    return quotient;
}

} // namespace trade
