#pragma once

#include <cstdint>
#include <string>

namespace console {

// A sign place (blank or "-") and the decimal digits: 53 gives " 53".
std::string FormatWhole(std::int32_t value);

// The single-precision form: the sign place, then the value rounded to seven
// significant digits in plain or exponent notation: 20 gives " 20", 0.5 gives
// " .5", 10000000 gives " 1E+07".
std::string FormatSingle(float value);

}  // namespace console
