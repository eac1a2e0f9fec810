/*
 * Keeps the selection box and its floating pixels, and carries out the edit and image commands
 * that work with them. Floating pixels are already drawn into the picture, while a base bitmap
 * holds the picture without them: a move repairs the uncovered area from the base and draws the
 * pixels again, and putting them down only drops the two bitmaps. Commands commit first, so they
 * work on a resting box clipped to the picture. They open a TRecordScope, and commands that call
 * one another are recorded once, since only the outermost scope reports. Changes the selection
 * makes itself are flagged, so that the change handler does not drop what floats.
 */
#include "surface/selection.h"

#include <algorithm>
#include <cstring>

#include "effects/resample.h"
#include "effects/scale_area.h"
#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "surface/history.h"
#include "surface/picture_commands.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

// The one place that reaches into TSelection's state.
struct TSelectionOps {
  // These hand out plain references, and writing through one tells nobody: the writer calls
  // Changed once box, flag and bitmaps agree.
  static TRect& Box(TSelection& s) { return s.rect_; }
  static bool& Floating(TSelection& s) { return s.floating_; }
  static TBitmap& Float(TSelection& s) { return s.float_; }
  static TBitmap& Base(TSelection& s) { return s.base_; }
  static bool& Writing(TSelection& s) { return s.writing_; }
  static void Changed(TSelection& s) {
    if (s.OnChange) s.OnChange();
  }
};

namespace {

using Ops = TSelectionOps;

TRect Bounds(const TBitmap& b) { return TRect{0, 0, b.Width(), b.Height()}; }

TRect Offset(const TRect& r, int dx, int dy) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

// Copies src's pixels of `from` to dst with from's top left at `to`, clipped to both bitmaps.
// Rows of one format are moved whole; otherwise pixel by pixel through colours.
void CopyPixels(const TBitmap& src, TRect from, TBitmap& dst, TPoint to) {
  // Clipped to the source first, then, shifted to its destination, to the target. An empty result
  // at either stage means there is nothing to copy.
  TRect s = IntersectRect(from, Bounds(src));
  if (s.IsEmpty()) return;
  TRect d = IntersectRect(Offset(s, to.X - from.Left, to.Y - from.Top), Bounds(dst));
  if (d.IsEmpty()) return;
  // Maps the clipped target corner back to the source. With from.Left 10 and to.X -5, the target's
  // left edge is clipped from -5 to 0 and sx = 0 - (-5 - 10) = 15: the five columns that fall off
  // the left are skipped.
  const int sx = d.Left - (to.X - from.Left), sy = d.Top - (to.Y - from.Top);
  const int w = d.Width();
  // Rows are independent (src and dst are different bitmaps): large copies run in bands.
  MemoryRows(0, d.Height(), static_cast<size_t>(w) * dst.BytesPerPixel() * d.Height(), [&](int jb, int je) {
    if (src.PixelFormat() == dst.PixelFormat()) {
      const int bpp = src.BytesPerPixel();
      for (int j = jb; j < je; ++j)
        std::memcpy(dst.ScanLine(d.Top + j) + static_cast<size_t>(d.Left) * bpp,
                    src.ScanLine(sy + j) + static_cast<size_t>(sx) * bpp, static_cast<size_t>(w) * bpp);
    } else if (src.PixelFormat() != pf8bit && dst.PixelFormat() != pf8bit) {
      // Only the three colour bytes are copied, so the fourth byte of a 32-bit target keeps its
      // value.
      const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
      for (int j = jb; j < je; ++j) {
        const uint8_t* p = src.ScanLine(sy + j) + static_cast<size_t>(sx) * sb;
        uint8_t* q = dst.ScanLine(d.Top + j) + static_cast<size_t>(d.Left) * db;
        for (int i = 0; i < w; ++i, p += sb, q += db) std::memcpy(q, p, 3);
      }
    } else {
      for (int j = jb; j < je; ++j)
        for (int i = 0; i < w; ++i) dst.SetPixel(d.Left + i, d.Top + j, src.GetPixel(sx + i, sy + j));
    }
  });
  dst.MarkChanged(d);
}

// FillRect with the brush colour, whatever the brush's style.
void FillWithBrushColour(TBitmap& target, TColor colour, const TRect& box) {
  // The target's brush is left as it was found. The style is put back last, so nothing the colour
  // calls do to it remains.
  TCanvas& c = target.Canvas();
  const TColor savedColour = c.Brush().Color();
  const TBrushStyle savedStyle = c.Brush().Style();
  c.Brush().SetColor(colour);
  c.FillRect(box);
  c.Brush().SetColor(savedColour);
  c.Brush().SetStyle(savedStyle);
}

TColor BrushColour(TzelDrawImage& art) { return art.Canvas().Brush().Color(); }

// Any empty box is stored as the zero rectangle. Floating pixels are not looked at, so callers put
// them down or forget them first.
void SetBox(TzelDrawImage& art, const TRect& box) {
  TSelection& s = art.Selection();
  Ops::Box(s) = box.IsEmpty() ? TRect{} : box;
  Ops::Changed(s);
}

// A copy of the selected pixels (inside the picture) in the picture's format.
void SelectedPixels(TzelDrawImage& art, TBitmap& out, TPixelFormat format) {
  const TRect r = IntersectRect(art.Selection().Rect(), Bounds(art.Picture()));
  // Zeroed memory is enough: the copy writes every pixel.
  out.Allocate(r.Width(), r.Height(), format);
  CopyPixels(art.Picture(), r, out, TPoint{0, 0});
}

// Writes the part of `b` that lies in `box`, taken as `b` placed with its top left at `at`.
void DrawClipped(const TBitmap& b, TPoint at, const TRect& box, TBitmap& picture) {
  // With b placed at x = -3 and box being the picture, r starts at 0 and the copy begins at column
  // 3 of b.
  const TRect r = IntersectRect(box, TRect{at.X, at.Y, at.X + b.Width(), at.Y + b.Height()});
  if (r.IsEmpty()) return;
  CopyPixels(b, Offset(r, -at.X, -at.Y), picture, TPoint{r.Left, r.Top});
}

// Reports a change the selection made itself.
void NotifyOwn(TzelDrawImage& art) {
  // SelectionSawChange returns at once while this flag is set; otherwise a move's own notification
  // would drop the pixels being moved. The reset runs from a destructor, so the flag is also
  // cleared when a listener throws.
  bool& w = Ops::Writing(art.Selection());
  w = true;
  struct TReset {
    bool& w;
    ~TReset() { w = false; }
  } reset{w};
  art.NotifyChanges();
}

}  // namespace

void SelectionSawChange(TzelDrawImage& art, bool sizeChanged) {
  TSelection& s = art.Selection();
  if (Ops::Writing(s)) return;
  // Someone else changed the picture, so the base no longer matches it and a later move would
  // bring back old pixels. The box itself stays if the size did.
  ForgetFloating(art);
  // Another picture (an open, an undone crop, a new canvas size): the box meant the old one.
  if (sizeChanged && s.Active()) SetBox(art, TRect{});
}

void SelectionSawUndo(TzelDrawImage& art, std::string_view step) {
  // The names must match those given to TStepScope for moves and pastes. After such an undo the
  // box would frame a place the pixels have left; undoing other steps leaves the selection alone.
  if (step != "Move" && step != "Paste") return;
  ForgetFloating(art);
  if (art.Selection().Active()) SetBox(art, TRect{});
}

TSelection& TzelDrawImage::Selection() { return *FSelection; }
const TSelection& TzelDrawImage::Selection() const { return *FSelection; }

// ---- Selecting ----

void SelectBox(TzelDrawImage& art, const TRect& box) {
  TRecordScope rec(art);
  if (rec) {
    // The line holds the clipped box with its last column and row included: {10, 20, 50, 60} is
    // written as "select 10 20 49 59". SelectCorners adds the one back, so those corners give the
    // same box.
    const TRect b = IntersectRect(box, Bounds(art.Picture()));
    rec->Selection(b.IsEmpty() ? std::string("select none")
                               : "select " + std::to_string(b.Left) + " " + std::to_string(b.Top) + " " +
                                     std::to_string(b.Right - 1) + " " + std::to_string(b.Bottom - 1));
  }
  CommitSelection(art);
  SetBox(art, IntersectRect(box, Bounds(art.Picture())));
}

// The corners may come in any order and both belong to the box, so two equal points select a
// single pixel.
void SelectCorners(TzelDrawImage& art, TPoint a, TPoint b) {
  SelectBox(art, TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1});
}

void SelectAll(TzelDrawImage& art) { SelectBox(art, Bounds(art.Picture())); }

void SelectNone(TzelDrawImage& art) {
  TRecordScope rec(art);
  if (rec) rec->Selection("select none");
  CommitSelection(art);
  SetBox(art, TRect{});
}

// Nothing is drawn here, as the picture already shows the floating pixels. A floating box may
// reach outside the picture; it is clipped now, and pixels beyond the edge are gone with the float
// bitmap.
void ForgetFloating(TzelDrawImage& art) {
  TSelection& s = art.Selection();
  if (!s.Floating()) return;
  Ops::Floating(s) = false;
  Ops::Float(s).SetSize(0, 0);
  Ops::Base(s).SetSize(0, 0);
  Ops::Box(s) = IntersectRect(s.Rect(), Bounds(art.Picture()));
  Ops::Changed(s);
}

// Differs from ForgetFloating only in telling the recorder, so it is the one to call for something
// the user did.
void CommitSelection(TzelDrawImage& art) {
  TRecordScope rec(art);
  if (rec) rec->Committed();
  ForgetFloating(art);
}

// ---- Moving ----

bool LiftSelection(TzelDrawImage& art, bool keepHole) {
  TRecordScope rec(art);
  if (rec) rec->Lifted(keepHole);
  TSelection& s = art.Selection();
  // False means there was nothing to lift; a selection that floats already counts as lifted.
  if (!s.Active()) return false;
  TBitmap& pic = art.Picture();
  TBitmap& base = Ops::Base(s);
  if (s.Floating()) {
    // A stamp: what the picture shows now, the floating pixels included, becomes the base.
    if (keepHole) base.Assign(pic);
    return true;
  }
  // The picture itself is not changed by lifting. The pixels are copied out, and the hole is
  // filled in the base alone, so it first shows when a move uncovers it. With keepHole true the
  // base is not filled and the original pixels stay behind.
  SelectedPixels(art, Ops::Float(s), pic.PixelFormat());
  base.Assign(pic);
  if (!keepHole) FillWithBrushColour(base, BrushColour(art), s.Rect());
  base.TakeChanged();
  base.TakeSizeChanged();
  Ops::Floating(s) = true;
  Ops::Changed(s);
  return true;
}

void MoveSelectionTo(TzelDrawImage& art, TPoint to) {
  TRecordScope rec(art);
  if (rec) rec->PasteMoved(to);
  TSelection& s = art.Selection();
  if (!s.Active()) return;
  // A resting selection is lifted with a hole filled in the brush colour. For a copy, the caller
  // lifts it with keepHole beforehand.
  if (!s.Floating()) LiftSelection(art, false);
  const TRect old = s.Rect();
  const TRect now = Offset(old, to.X - old.Left, to.Y - old.Top);
  // Going nowhere draws and notifies nothing, though the selection may have been lifted just
  // above.
  if (now == old) return;
  TBitmap& pic = art.Picture();
  const TBitmap& base = Ops::Base(s);
  // What the old place covers and the new one does not: at most four bands, from the base.
  const TRect bands[4] = {
      TRect{old.Left, old.Top, old.Right, std::min(old.Bottom, now.Top)},
      TRect{old.Left, std::max(old.Top, now.Bottom), old.Right, old.Bottom},
      TRect{old.Left, std::max(old.Top, now.Top), std::min(old.Right, now.Left), std::min(old.Bottom, now.Bottom)},
      TRect{std::max(old.Left, now.Right), std::max(old.Top, now.Top), old.Right, std::min(old.Bottom, now.Bottom)}};
  // From {10, 10, 30, 30} to {15, 12, 35, 32} the bands are {10, 10, 30, 12} on top and {10, 12,
  // 15, 30} at the left; the other two are empty. That is 40 + 90 = 130 pixels, just the part of
  // the old box the new one leaves. When the boxes do not overlap, the bands cover all of the old
  // box.
  for (const TRect& b : bands)
    if (!b.IsEmpty()) CopyPixels(base, b, pic, TPoint{b.Left, b.Top});
  // Drawn from the full float bitmap, so pixels moved off the picture reappear when they are moved
  // back.
  DrawClipped(Ops::Float(s), TPoint{now.Left, now.Top}, Bounds(pic), pic);
  // The box is stored before anyone is told, so listeners find it where the pixels now are.
  Ops::Box(s) = now;
  Ops::Changed(s);
  NotifyOwn(art);
}

void NudgeSelection(TzelDrawImage& art, int dx, int dy) {
  TRecordScope rec(art);
  if (rec) rec->PasteNudged(dx, dy);
  TSelection& s = art.Selection();
  // Checked before the step opens, so a nudge by nothing makes no history step. MoveSelectionTo
  // opens none itself, which lets a caller join several moves in one.
  if (!s.Active() || (dx == 0 && dy == 0)) return;
  TStepScope step(art, "Move");
  MoveSelectionTo(art, TPoint{s.Rect().Left + dx, s.Rect().Top + dy});
}

// ---- Edit menu ----

void CopySelection(TzelDrawImage& art, TBitmap& out) {
  TRecordScope rec(art);
  if (rec) rec->Operation("copy");
  // Putting the pixels down clips the box, so only what lies on the picture is copied. The box
  // stays selected; without one the whole picture is taken. Either way out ends as 24-bit.
  CommitSelection(art);
  if (art.Selection().Active()) {
    SelectedPixels(art, out, pf24bit);
  } else {
    out.Assign(art.Picture());
    out.SetPixelFormat(pf24bit);
  }
  if (rec) rec->Copied(out);
}

void DeleteSelection(TzelDrawImage& art) {
  TRecordScope rec(art);
  if (rec) rec->Operation("delete");
  CommitSelection(art);
  if (!art.Selection().Active()) return;
  TStepScope step(art, "Delete");
  FillWithBrushColour(art.Picture(), BrushColour(art), art.Selection().Rect());
  // The plain notification is enough here: nothing floats after the commit, so SelectionSawChange
  // has nothing to drop.
  art.NotifyChanges();
}

void CutSelection(TzelDrawImage& art, TBitmap& out) {
  TRecordScope rec(art);
  if (rec) rec->Operation("cut");
  // The copy must come before the fill wipes the pixels. It also commits, so the box read below is
  // clipped and at rest.
  CopySelection(art, out);
  TStepScope step(art, "Cut");
  const TRect box = art.Selection().Active() ? art.Selection().Rect() : Bounds(art.Picture());
  FillWithBrushColour(art.Picture(), BrushColour(art), box);
  art.NotifyChanges();
  // Reported again because CopySelection's own scope was not the outermost and recorded nothing.
  if (rec) rec->Copied(out);
}

void PasteFloating(TzelDrawImage& art, const TBitmap& pasted, TPoint at) {
  TRecordScope rec(art);
  if (rec) rec->Paste(at, pasted);
  // Pixels still floating from before are put down first, since their float and base bitmaps are
  // about to be reused.
  CommitSelection(art);
  TSelection& s = art.Selection();
  TBitmap& pic = art.Picture();
  TStepScope step(art, "Paste");
  TBitmap& f = Ops::Float(s);
  f.Assign(pasted);
  f.SetTransparent(false);
  // In the picture's own format, later moves can copy whole rows.
  f.SetPixelFormat(pic.PixelFormat());
  // Taken before the pasted pixels are drawn, so the base holds what lies beneath them.
  Ops::Base(s).Assign(pic);
  Ops::Base(s).TakeChanged();
  Ops::Box(s) = TRect{at.X, at.Y, at.X + f.Width(), at.Y + f.Height()};
  // The box keeps the full size of the paste even where it hangs over the picture's edge. An empty
  // bitmap leaves nothing floating.
  Ops::Floating(s) = !s.Rect().IsEmpty();
  DrawClipped(f, at, Bounds(pic), pic);
  Ops::Changed(s);
  NotifyOwn(art);
}

// ---- Writing inside the selection ----

bool UsePreviewInSelection(TzelDrawImage& art) {
  CommitSelection(art);
  const TSelection& s = art.Selection();
  // False tells the caller that no selection limits the change and nothing was drawn. True is
  // returned even when the preview and the box do not meet.
  if (!s.Active()) return false;
  const TBitmap& preview = art.PreviewBitmap();
  const TRect r = IntersectRect(s.Rect(), Bounds(preview));
  if (!r.IsEmpty()) {
    // The preview's part inside the selection, drawn as Use draws the whole of it.
    TBitmap part(r.Width(), r.Height(), preview.PixelFormat());
    CopyPixels(preview, r, part, TPoint{0, 0});
    part.SetTransparent(preview.Transparent());
    part.SetTransparentColor(preview.TransparentColor());
    art.Canvas().Draw(r.Left, r.Top, part);
  }
  art.NotifyChanges();
  return true;
}

// Gives change a 24-bit copy of the selected pixels and writes the result back. The picture is not
// written until change has returned, so an exception from it leaves the pixels as they were.
// Returns false, without calling change, when nothing is selected. No history step is opened here.
bool ChangeSelectedPixels(TzelDrawImage& art, const std::function<void(TBitmap&)>& change) {
  CommitSelection(art);
  const TSelection& s = art.Selection();
  if (!s.Active()) return false;
  TBitmap work;
  SelectedPixels(art, work, pf24bit);
  Host().Compute({TWorkKind::Picture, static_cast<int64_t>(work.Width()) * work.Height()}, [&] { change(work); });
  // Clipped to the box, so a result larger than the selection cannot spill over its edges.
  DrawClipped(work, TPoint{s.Rect().Left, s.Rect().Top}, s.Rect(), art.Picture());
  art.NotifyChanges();
  return true;
}

// ---- Image menu ----

namespace {

struct TScaleFilterName {
  const char* name;
  const char* entry;  // the resampler's filter; null for nearest
};

// The entry names must be ones FindFilter knows, since ScalePicture uses its result as it comes.
constexpr TScaleFilterName kScaleFilters[] = {
    {"box", "Box"},         {"triangle", "Triangle"}, {"hermite", "Hermite"},   {"bell", "Bell"},
    {"spline", "B-Spline"}, {"lanczos3", "Lanczos3"}, {"mitchell", "Mitchell"}, {"nearest", nullptr}};

const TScaleFilterName* ScaleFilter(std::string_view name) {
  // Names match exactly, capitals included; an unknown one gives null.
  for (const TScaleFilterName& f : kScaleFilters)
    if (name == f.name) return &f;
  return nullptr;
}

// The picture replaced by `b`, the selection cleared.
void ReplacePicture(TzelDrawImage& art, TBitmap& b) {
  // The pixels are moved out of b, so callers must not use it afterwards. Both clear the selection
  // first.
  art.Picture().Assign(std::move(b));
  art.NotifyChanges();
}

}  // namespace

bool IsScaleFilter(std::string_view name) { return ScaleFilter(name) != nullptr; }

std::optional<std::string> ScalePicture(TzelDrawImage& art, int64_t width, int64_t height, std::string_view filter) {
  TRecordScope rec(art);
  if (rec)
    rec->Operation("scale " + std::to_string(width) + " " + std::to_string(height) + " filter=" + std::string(filter));
  const TScaleFilterName* f = ScaleFilter(filter);
  if (!f) return "There is no filter named \"" + std::string(filter) + "\".";
  // Checked while the sizes are still 64-bit, before they are cast to int below.
  if (auto problem = PictureSizeProblem(width, height)) return problem;
  CommitSelection(art);
  TBitmap scaled;
  try {
    // The result is allocated before the history step opens, so running out of room comes back as
    // a message with the picture unchanged and no step made.
    scaled.SetSize(static_cast<int>(width), static_cast<int>(height));
  } catch (const ELimitError& e) {
    return std::string(e.what());
  }
  TStepScope step(art, "Scale");
  // The program runs picture work off the window's thread, modally: nothing changes the
  // picture meanwhile, so a 24-bit picture is only read, in place (the resampler leaves a
  // 24-bit source as it is); other formats go through a 24-bit copy.
  TBitmap copy;
  if (art.Picture().PixelFormat() != pf24bit) {
    copy.Assign(art.Picture());
    copy.SetPixelFormat(pf24bit);
  }
  TBitmap& src = art.Picture().PixelFormat() == pf24bit ? art.Picture() : copy;
  Host().Compute({TWorkKind::Picture, static_cast<int64_t>(width) * height}, [&] {
    // Nearest has no resampler entry and goes through the canvas's stretch instead.
    if (!f->entry) {
      scaled.SetPixelFormat(src.PixelFormat());
      TCanvas& c = scaled.Canvas();
      c.SetCopyMode(cmSrcCopy);
      c.StretchDraw(TRect{0, 0, scaled.Width(), scaled.Height()}, src);
    } else {
      const TFilterEntry* e = FindFilter(f->entry);
      ScaleArea(src, scaled, e->Filter, e->Support);
    }
  });
  // Frees the 24-bit copy before the picture is replaced. src may refer to it, so it must not be
  // read from here on.
  copy.SetSize(0, 0);
  // Cleared while the box still belongs to the old picture; its coordinates would mean nothing in
  // the new size.
  SelectNone(art);
  ReplacePicture(art, scaled);
  return std::nullopt;
}

void CropToSelection(TzelDrawImage& art) {
  TRecordScope rec(art);
  if (rec) rec->Operation("crop");
  CommitSelection(art);
  if (!art.Selection().Active()) return;
  TStepScope step(art, "Crop");
  TBitmap cropped;
  // Copied before SelectNone, which clears the box this reads. The picture's own format is kept.
  SelectedPixels(art, cropped, art.Picture().PixelFormat());
  SelectNone(art);
  ReplacePicture(art, cropped);
}

void RotatePicture(TzelDrawImage& art, int degrees) {
  TRecordScope rec(art);
  if (rec) rec->Operation("rotate " + std::to_string(((degrees % 360) + 360) % 360));
  // Brings negative and large angles into 0 to 359: -90 becomes -90 + 360 = 270, and 450 becomes
  // 90.
  degrees = ((degrees % 360) + 360) % 360;
  // The line is already reported here, but the scope takes it out again when the exception passes.
  if (degrees % 90 != 0) throw EVorbelError("Pictures turn by 90, 180 or 270 degrees.");
  // Done for a turn by 0 as well, which clears the selection but makes no history step.
  SelectNone(art);
  if (degrees == 0) return;
  TStepScope step(art, "Rotate");
  TBitmap& pic = art.Picture();
  // One quarter turn and a half turn made of two flips give all three cases: 90 is the quarter
  // turn alone, 180 the two flips alone, and 270 both, as 90 + 180.
  if (degrees != 180) {
    TBitmap turned;
    TzelPaintFX::TurnRight(pic, turned);
    pic.Assign(std::move(turned));
  }
  if (degrees != 90) {
    TzelPaintFX::FlipRight(pic);
    TzelPaintFX::FlipDown(pic);
  }
  pic.MarkAllChanged();
  art.NotifyChanges();
}

void FlipPicture(TzelDrawImage& art, bool horizontal) {
  TRecordScope rec(art);
  if (rec) rec->Operation(horizontal ? "flip horizontal" : "flip vertical");
  // Also puts down floating pixels, so they are flipped as part of the picture.
  SelectNone(art);
  TStepScope step(art, "Flip");
  TBitmap& pic = art.Picture();
  if (horizontal) TzelPaintFX::FlipRight(pic);
  else TzelPaintFX::FlipDown(pic);
  pic.MarkAllChanged();
  art.NotifyChanges();
}

}  // namespace vorbel
