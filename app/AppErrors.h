// Every error that leaves a handler goes to the standard error box; the picture stays as it was
// because loading and resizing happen into fresh bitmaps first. A cancel by the user is silent.
#pragma once
#include <exception>
#include <new>

#include "platform/errors.h"
#include "platform/host.h"
#include "platform/parallel.h"

namespace vorbel {

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const ECancelled&) {
    // Cancelled by the user: nothing was written, nothing to say.
  } catch (const std::bad_alloc&) {
    Host().ShowError("Not enough memory for this operation.");
  } catch (const std::exception& e) {
    Host().ShowError(e.what());
  }
}

}  // namespace vorbel
