#include "surface/edit_commands.h"

#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "surface/selection.h"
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

}  // namespace

std::optional<TEditCommand> EditCommandByName(const std::string& name) {
  for (const TNamedCommand& c : kCommands)
    if (name == c.name) return c.command;
  return std::nullopt;
}

void TzelDrawImage::TraceContour() {
  TBitmap work;
  work.Assign(Picture());
  TzelPaintFX::Trace(work);
  Picture().Assign(work);
  NotifyChanges();
}

namespace {

// The command on a bitmap of its own, for a selection.
void RunOn(TBitmap& b, TEditCommand command) {
  if (command == TEditCommand::Trace) {
    TzelPaintFX::Trace(b);
  } else if (command == TEditCommand::TurnRight) {
    TBitmap turned;
    TzelPaintFX::TurnRight(b, turned);
    b.Assign(std::move(turned));
  } else {
    for (const TNamedCommand& c : kCommands)
      if (c.command == command) c.inPlace(b);
  }
}

}  // namespace

void RunEditCommand(TzelDrawImage& art, TEditCommand command) {
  if (ChangeSelectedPixels(art, [command](TBitmap& b) { RunOn(b, command); })) return;
  if (command == TEditCommand::Trace) {
    art.TraceContour();
    return;
  }
  art.ClipAll();
  if (command == TEditCommand::TurnRight) {
    TBitmap turned;
    TzelPaintFX::TurnRight(art.FClip, turned);
    CopyOntoPicture(art, turned);
  } else {
    for (const TNamedCommand& c : kCommands)
      if (c.command == command) c.inPlace(art.FClip);
    CopyOntoPicture(art, art.FClip);
  }
  art.NotifyChanges();
}

}  // namespace vorbel
