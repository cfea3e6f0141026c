// Rounding to the nearest whole number with halves going to the even neighbour (17.5 gives 18,
// 10.5 gives 10), the rounding that layout and unit conversions of the components use.
#pragma once

#include <cmath>

inline long long RoundHalfEven(double value) {
    double floor = std::floor(value);
    double diff = value - floor;
    long long whole = static_cast<long long>(floor);
    if (diff > 0.5) return whole + 1;
    if (diff < 0.5) return whole;
    return whole % 2 == 0 ? whole : whole + 1;
}
