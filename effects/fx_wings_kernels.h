// The wings' vector kernel, in fx_wings_sse2.cpp beside the algorithm in fx_wings.cpp.
#pragma once
#include <cstdint>

namespace vorbel::fx::wings {

// A table entry for a sum that lands nowhere.
constexpr int8_t kNoLanding = INT8_MIN;

// The first sums of a row of pairs (see RowOfPairs in fx_wings.cpp), four at a time through SSE2
// registers with the operations of LinkedQuick, for as many whole groups of four as nq holds:
// writes t[q] for them, clears ok for a sum that is NaN, not quick, or of more than 127, and
// takes their values into lo and hi. Returns the sums done.
int RowOfPairsSse2(const double* colX, double b, int nq, int wh, int8_t* t, bool& ok, int& lo, int& hi);

}  // namespace vorbel::fx::wings
