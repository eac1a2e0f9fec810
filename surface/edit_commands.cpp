/*
 * Runs one-shot picture commands, with a single table tying each script name to its history
 * caption and pixel function. A command is recorded, then offered to the selection; if that
 * declines, it runs on the whole picture. There the pixel work happens on a detached bitmap
 * through the host's Compute, and the picture is written only once that has returned. Trace and
 * TurnRight have no in-place function, so they take branches of their own on both paths.
 */
#include "surface/edit_commands.h"

#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

namespace {

struct TNamedCommand {
  const char* name;
  const char* stepName;  // as the history shows it
  TEditCommand command;
  void (*inPlace)(TBitmap&);  // null for TurnRight and Trace
};

// The loops in RunOn and RunEditCommand call inPlace unchecked, so a row with a null pointer needs
// its own branch in both before the loop is reached.
constexpr TNamedCommand kCommands[] = {
    {"antialias", "Anti Alias", TEditCommand::AntiAlias, &TzelPaintFX::AntiAlias},
    {"grayscale", "Grayscale", TEditCommand::GrayScale, &TzelPaintFX::GrayScale},
    {"flipright", "Flip Right", TEditCommand::FlipRight, &TzelPaintFX::FlipRight},
    {"flipdown", "Flip Down", TEditCommand::FlipDown, &TzelPaintFX::FlipDown},
    {"mirrorright", "Mirror Right", TEditCommand::MirrorRight, &TzelPaintFX::MirrorRight},
    {"mirrordown", "Mirror Down", TEditCommand::MirrorDown, &TzelPaintFX::MirrorDown},
    {"shadowdownleft", "Shadow DownLeft", TEditCommand::ShadowDownLeft, &TzelPaintFX::ShadowDownLeft},
    {"shadowdownright", "Shadow DownRight", TEditCommand::ShadowDownRight, &TzelPaintFX::ShadowDownRight},
    {"shadowupleft", "Shadow UpLeft", TEditCommand::ShadowUpLeft, &TzelPaintFX::ShadowUpLeft},
    {"shadowupright", "Shadow UpRight", TEditCommand::ShadowUpRight, &TzelPaintFX::ShadowUpRight},
    {"trace", "Trace", TEditCommand::Trace, nullptr},
    {"turnright", "TurnRight", TEditCommand::TurnRight, nullptr},
};

// A plain copy of the bitmap onto the picture at 0,0: no transparency, no xor.
void CopyOntoPicture(TzelDrawImage& art, TBitmap& src) {
  TCanvas& c = art.Canvas();
  TCopyMode saved = c.CopyMode();
  c.SetCopyMode(cmSrcCopy);
  // One rectangle serves as source and target, so pixels land one to one even when a turned
  // bitmap's sides differ from the picture's.
  TRect r{0, 0, src.Width(), src.Height()};
  c.CopyRect(r, src.Canvas(), r);
  c.SetCopyMode(saved);
}

// The command's pixel work through the host's Compute (in the program: off the window's
// thread, on a bitmap no window touches meanwhile). A cancel throws before the picture changes.
template <class F>
void ComputeOn(TBitmap& work, F&& run) {
  // The cast widens before multiplying: 50000 x 50000 is 2,500,000,000, too large for a 32-bit
  // int.
  Host().Compute({TWorkKind::Picture, static_cast<int64_t>(work.Width()) * work.Height()}, [&] { run(work); });
}

}  // namespace

// The match is exact and case-sensitive: "trace" is found, "Trace" gives nullopt.
std::optional<TEditCommand> EditCommandByName(const std::string& name) {
  for (const TNamedCommand& c : kCommands)
    if (name == c.name) return c.command;
  return std::nullopt;
}

void TzelDrawImage::TraceContour() {
  TStepScope step(*this, "Trace");
  // Works on its own copy, so FClip stays as it was.
  TBitmap work;
  work.Assign(Picture());
  ComputeOn(work, [](TBitmap& b) { TzelPaintFX::Trace(b); });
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
  TRecordScope rec(art);
  if (rec) rec->Operation(TScriptRecorder::EditLine(command));
  const char* name = "";
  for (const TNamedCommand& c : kCommands)
    if (c.command == command) name = c.stepName;
  {
    // This step closes with the block, before TraceContour or the code below opens its own, so the
    // two never nest.
    TStepScope step(art, name);
    if (ChangeSelectedPixels(art, [command](TBitmap& b) { RunOn(b, command); })) return;
  }
  if (command == TEditCommand::Trace) {
    art.TraceContour();
    return;
  }
  TStepScope step(art, name);
  art.ClipAll();
  TBitmap clip;
  clip.Assign(std::move(art.FClip));
  if (command == TEditCommand::TurnRight) {
    TBitmap turned;
    ComputeOn(clip, [&](TBitmap& b) { TzelPaintFX::TurnRight(b, turned); });
    // FClip gets back the bitmap that was turned from, whereas the in-place commands leave their
    // result in it.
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
