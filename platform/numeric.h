// Numeric helpers that decide pixel values. Every rounding in the engine goes through these.
#pragma once
#include <cmath>
#include <cstdint>

namespace vorbel {

// Extended precision: the 80-bit x87 type on x86-64.
using extended = long double;

// Round to nearest, halves to even (the default rounding mode). rint gives the same values as
// nearbyint under that mode and skips saving the floating-point environment, which makes the
// long double form about forty times faster.
inline int64_t Round(extended x) { return static_cast<int64_t>(std::rintl(x)); }
inline int64_t Round(double x) { return static_cast<int64_t>(std::rint(x)); }
inline int64_t Round(float x) { return static_cast<int64_t>(std::rint(static_cast<double>(x))); }

// Toward zero.
inline int64_t Trunc(extended x) { return static_cast<int64_t>(x); }
inline int64_t Trunc(double x) { return static_cast<int64_t>(x); }

// "Computed in extended precision, rounded to double, then to an integer".
inline int64_t RoundViaDouble(extended x) { return Round(static_cast<double>(x)); }

constexpr extended Pi = 3.141592653589793238462643383279502884L;

inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }

}  // namespace vorbel
