// TkwAirBrush: soft timed dabs on a canvas.
#pragma once

namespace vorbel {

class TkwAirBrush {
 public:
  TkwAirBrush() = default;
};

}  // namespace vorbel
