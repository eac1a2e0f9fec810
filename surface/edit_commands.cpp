#include "surface/edit_commands.h"

#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

struct TNamedCommand {
  const char* name;
  TEditCommand command;
  void (*inPlace)(TBitmap&);  // null for TurnRight and Trace
};

constexpr TNamedCommand kCommands[] = {
    {"antialias", TEditCommand::AntiAlias, &TzelPaintFX::AntiAlias},
    {"grayscale", TEditCommand::GrayScale, &TzelPaintFX::GrayScale},
    {"flipright", TEditCommand::FlipRight, &TzelPaintFX::FlipRight},
    {"flipdown", TEditCommand::FlipDown, &TzelPaintFX::FlipDown},
    {"mirrorright", TEditCommand::MirrorRight, &TzelPaintFX::MirrorRight},
    {"mirrordown", TEditCommand::MirrorDown, &TzelPaintFX::MirrorDown},
    {"shadowdownleft", TEditCommand::ShadowDownLeft, &TzelPaintFX::ShadowDownLeft},
    {"shadowdownright", TEditCommand::ShadowDownRight, &TzelPaintFX::ShadowDownRight},
    {"shadowupleft", TEditCommand::ShadowUpLeft, &TzelPaintFX::ShadowUpLeft},
    {"shadowupright", TEditCommand::ShadowUpRight, &TzelPaintFX::ShadowUpRight},
    {"trace", TEditCommand::Trace, nullptr},
    {"turnright", TEditCommand::TurnRight, nullptr},
};

// A plain copy of the bitmap onto the picture at 0,0: no transparency, no xor.
void CopyOntoPicture(TzelDrawImage& art, TBitmap& src) {
  TCanvas& c = art.Canvas();
  TCopyMode saved = c.CopyMode();
  c.SetCopyMode(cmSrcCopy);
  TRect r{0, 0, src.Width(), src.Height()};
  c.CopyRect(r, src.Canvas(), r);
  c.SetCopyMode(saved);
}

// The command's pixel work through the host's Compute (in the program: off the window's
// thread, on a bitmap no window touches meanwhile). A cancel throws before the picture changes.
template <class F>
void ComputeOn(TBitmap& work, F&& run) {
  Host().Compute({TWorkKind::Picture, static_cast<int64_t>(work.Width()) * work.Height()}, [&] { run(work); });
}

}  // namespace

std::optional<TEditCommand> EditCommandByName(const std::string& name) {
  for (const TNamedCommand& c : kCommands)
    if (name == c.name) return c.command;
  return std::nullopt;
}

void TzelDrawImage::TraceContour() {
  TBitmap work;
  work.Assign(Picture());
  ComputeOn(work, [](TBitmap& b) { TzelPaintFX::Trace(b); });
  Picture().Assign(work);
  NotifyChanges();
}

void RunEditCommand(TzelDrawImage& art, TEditCommand command) {
  if (command == TEditCommand::Trace) {
    art.TraceContour();
    return;
  }
  art.ClipAll();
  TBitmap clip;
  clip.Assign(std::move(art.FClip));
  if (command == TEditCommand::TurnRight) {
    TBitmap turned;
    ComputeOn(clip, [&](TBitmap& b) { TzelPaintFX::TurnRight(b, turned); });
    art.FClip.Assign(std::move(clip));
    CopyOntoPicture(art, turned);
  } else {
    for (const TNamedCommand& c : kCommands)
      if (c.command == command) ComputeOn(clip, c.inPlace);
    art.FClip.Assign(std::move(clip));
    CopyOntoPicture(art, art.FClip);
  }
  art.NotifyChanges();
}

}  // namespace vorbel
