/*
 * Reads the environment once, inside a static's initialiser, and returns that stored answer
 * afterwards.
 */
#include "platform/simd.h"

#include <cstdlib>
#include <cstring>

namespace vorbel {

bool SimdAllowed() {
  static const bool allowed = [] {
    const char* v = std::getenv("VORBEL_NO_SIMD");
    // An unset variable, an empty one or any text other than exactly "1" leaves the vector paths
    // on.
    return !(v && std::strcmp(v, "1") == 0);
  }();
  return allowed;
}

}  // namespace vorbel
