// The Edit menu's one-shot commands on the whole picture, shared by the main window and
// vorbel-script.
#pragma once
#include <optional>
#include <string>

namespace vorbel {

class TzelDrawImage;

enum class TEditCommand {
  AntiAlias,
  GrayScale,
  FlipRight,
  FlipDown,
  MirrorRight,
  MirrorDown,
  ShadowDownLeft,
  ShadowDownRight,
  ShadowUpLeft,
  ShadowUpRight,
  Trace,
  TurnRight
};

// vorbel-script's names: "antialias", "grayscale", "flipright", ... "turnright".
std::optional<TEditCommand> EditCommandByName(const std::string& name);

// Runs the command: the picture goes through FClip (ClipAll, so the range becomes the whole
// picture) and the result is copied back at 0,0; the picture keeps its size. With a selection
// the command runs on the selected pixels alone, as if they were the picture, and its result is
// written inside the selection (FClip and the range untouched).
void RunEditCommand(TzelDrawImage& art, TEditCommand command);

}  // namespace vorbel
