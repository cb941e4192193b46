/*
 * Binary-searches ascending key times, read through the timeOf callable, for the pair of
 * neighbouring keys around a time, and turns the time into a fraction between them. Past the last
 * key, or with a single key, both indices usually meet and the fraction is 0.
 */
#pragma once
// The key search shared by every key-framed value: the same rules over any key array,
// given the time of key i.

#include <cstdint>

template <class TimeOf>
float FindKeyIntervalBy(float time, int32_t count, TimeOf timeOf, int32_t* lo, int32_t* hi) {
    if (count < 1) {
        *lo = *hi = 0;
        return 0.0f;
    }
    const int32_t last = count - 1;
    int32_t a = 0;
    int32_t b = last;
    if (static_cast<float>(timeOf(last)) < time) {
        a = b = last;
    } else {
        while (a + 1 < b) {
            const int32_t mid = (a + b) / 2;
            const float at = static_cast<float>(timeOf(mid));
            if (time < at) {
                b = mid;
            } else if (time > at) {
                a = mid;
            } else {
                // When the key before has the same time, the pair of equals is chosen, so ta == tb
                // below yields 0.5.
                if (mid > 0 && static_cast<float>(timeOf(mid - 1)) == time) {
                    a = mid - 1;
                    b = mid;
                } else {
                    a = mid;
                    b = mid + 1;
                }
                break;
            }
        }
    }
    *lo = a;
    *hi = b;
    if (a == b) {
        return 0.0f;
    }
    const float ta = static_cast<float>(timeOf(a));
    const float tb = static_cast<float>(timeOf(b));
    if (ta > time) {
        return 0.0f;
    }
    if (ta == tb) {
        return 0.5f;
    }
    return (time - ta) / (tb - ta);
}
