#include "support/console/number_forms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace console {

std::string FormatWhole(std::int32_t value) {
  const std::int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  return (wide < 0 ? "-" : " ") + digits;
}

namespace {

// The magnitude as digits D and a power of ten E with value = D x 10^E,
// rounded to seven significant digits on the eighth and without trailing
// zeros.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal RoundToSevenDigits(float magnitude) {
  // Every float has a finite decimal expansion and glibc prints it exactly,
  // so asking for more digits than a float can have gives the true digits.
  char text[160];
  std::snprintf(text, sizeof text, "%.120e", static_cast<double>(magnitude));
  // text: d.ddddd...e+XX
  std::string all;
  all += text[0];
  const char* p = text + 2;
  while (*p != 'e') all += *p++;
  const int leadingPower = std::atoi(p + 1);

  std::string seven = all.substr(0, 7);
  int power = leadingPower;  // the power of the first digit
  if (all[7] >= '5') {
    int i = 6;
    while (i >= 0 && seven[static_cast<std::size_t>(i)] == '9') {
      seven[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      seven = "1000000";
      ++power;
    } else {
      ++seven[static_cast<std::size_t>(i)];
    }
  }
  while (seven.size() > 1 && seven.back() == '0') seven.pop_back();
  Decimal d;
  d.digits = seven;
  d.exponent = power - static_cast<int>(seven.size()) + 1;
  return d;
}

}  // namespace

std::string FormatSingle(float value) {
  const std::string sign = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (value == 0.0f) return " 0";
  if (!std::isfinite(value)) return sign + "1E+39";  // beyond every single
  const Decimal d = RoundToSevenDigits(std::fabs(value));
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  std::string notation;
  if (std::abs(e) <= 7 && n + e <= 7) {
    if (e >= 0) {
      notation = d.digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (e > -n) {
      notation = d.digits.substr(0, static_cast<std::size_t>(n + e)) + "." +
                 d.digits.substr(static_cast<std::size_t>(n + e));
    } else {
      notation = ".";
      notation.append(static_cast<std::size_t>(-(n + e)), '0').append(d.digits);
    }
  } else {
    const int x = e + n - 1;
    notation = d.digits.substr(0, 1);
    if (n > 1) notation.append(".").append(d.digits, 1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", x >= 0 ? '+' : '-', std::abs(x));
    notation += exponent;
  }
  return sign + notation;
}

}  // namespace console
