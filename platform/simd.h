// One switch for every vector path of the engine: with VORBEL_NO_SIMD=1 in the environment
// (read once, at the first question), every operation that has a vector kernel takes its plain
// path instead, so that a fault can be pinned to a kernel or ruled out, and the tests can run
// the plain paths on a machine whose processor would choose the vector ones.
#pragma once

// The SSE and AVX kernels exist only in x86 builds; elsewhere every operation takes its plain
// path (or a portable kernel).
#if defined(__x86_64__) || defined(__i386__)
#define VORBEL_X86 1
#else
#define VORBEL_X86 0
#endif

namespace vorbel {

// False when VORBEL_NO_SIMD is set to 1.
bool SimdAllowed();

}  // namespace vorbel
