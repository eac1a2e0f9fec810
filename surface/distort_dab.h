// The disc brushes' shared machinery: the drag gesture (press point = centre, drag distance =
// radius, drag angle = strength) and DistortDab, which renders one circular distortion from the
// snapshot in FClip onto the picture. The distortion brushes (tools_distort.cpp) use all of it;
// the morph and adjust brushes use the gesture and the dab steps.
//
// A snapshot stroke
// -----------------
// A tool that renders from a snapshot registers DistortPress as its press branch and
// DistortRelease as its release branch (or calls BeginSnapshotStroke / EndSnapshotStroke from
// its own). The press copies the picture into FClip (ClipAll); every move event first takes
// the previous event's dab off the picture again (RestoreDab) and then places the new one
// (PlaceDab). Only the rectangles that dabs covered are restored, so a move costs what the dab
// covers, not what the picture holds.
//
// Rendering needs a snapshot taken by this stroke's press: DistortDab does nothing while
// SnapshotLive() is false. That keeps a stroke that is still open from another tool (polygon
// and polyline keep Drawing set after their release) from painting an old FClip over the
// picture when the user switches to a disc brush and moves the mouse without pressing.
#pragma once
#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/numeric.h"
#include "platform/types.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

// ---- The drag gesture ----

// Round(distance from StartPoint to (X, Y)), at least 10.
int DragRadius(const TzelDrawImage& S, int X, int Y);
// StartPoint moves by (X, Y) - LastPoint: the centre travels with the mouse.
void DragCentre(TzelDrawImage& S, int X, int Y);

struct TDragGesture {
  TPoint Centre;       // StartPoint after the Alt step
  int R = 10;          // DragRadius
  extended Theta = 0;  // atan2(dy, dx) of the drag, -pi < Theta <= pi; dx = 0 counts as 0.01
};
// One move event of the gesture: with Alt the centre follows the mouse first (DragCentre).
TDragGesture DragGesture(TzelDrawImage& S, const TToolEvent& E);

// ---- The snapshot stroke ----

void BeginSnapshotStroke(TzelDrawImage& S);  // arms rendering; no dab on the picture yet
void EndSnapshotStroke(TzelDrawImage& S);
bool SnapshotLive(const TzelDrawImage& S);
// Press branch: ClipAll, then BeginSnapshotStroke. Release branch: EndSnapshotStroke.
void DistortPress(TzelDrawImage& S, const TToolEvent& E);
void DistortRelease(TzelDrawImage& S, const TToolEvent& E);

// ---- The dab steps ----

// The work square of a dab: 2R by 2R pixels of FClip at (Left, Top), Right and Bottom
// exclusive. The centre is kept inside the snapshot: CX raised to R, CY raised to R, then
// lowered to Width - R - 1 and Height - R - 1 (these win on pictures narrower than 2R + 1).
// R is first lowered to DabRadiusLimit.
struct TDabSquare {
  int CX = 0, CY = 0, R = 0;
  TRect Rect;
};
TDabSquare KeepSquareInside(const TBitmap& Clip, int CX, int CY, int R);
// The largest radius a dab works with on this snapshot: twice the larger side of the picture
// (at least 50), and small enough that the work square is a bitmap TBitmap accepts. Such a
// square reaches far past every edge, so only drags far outside the picture meet the limit;
// it keeps huge coordinates from asking for huge work bitmaps.
int DabRadiusLimit(const TBitmap& Clip);
// Work is sized to the square (24-bit) and receives the snapshot's pixels of it one to one;
// the parts of the square outside the snapshot are white.
void CopySquare(const TBitmap& Clip, const TRect& Square, TBitmap& Work);
// Whitens Dst outside the filled ellipse (outline included) of the box (0, 0, W - 1, H - 1),
// as a black ellipse drawn on white and drawn transparent on black onto Dst would. Scratch
// (any bitmap but Dst) is overwritten with that mask.
void MaskDisc(TBitmap& Dst, TBitmap& Scratch);
// The same for a Dst that holds only Part of the whole W x H bitmap (Part.FullW x Part.FullH).
void MaskDisc(TBitmap& Dst, TBitmap& Scratch, const TzelPaintFX::TPart& Part);
// Takes the dabs placed since the last restore off the picture again (copies those rectangles
// back from FClip). Does nothing unless SnapshotLive.
void RestoreDab(TzelDrawImage& S);
// Draws Dab onto the picture at (X, Y) through the picture's canvas (transparency as the
// bitmap says) and remembers the rectangle for the next RestoreDab. Does nothing unless
// SnapshotLive.
void PlaceDab(TzelDrawImage& S, const TBitmap& Dab, int X, int Y);

// ---- The distortions ----

// One circular distortion of radius R centred near (CX, CY), rendered from FClip: the previous
// dab is removed, the work square is distorted by Kind (3 FishEye(Amount), 4 RotateBilinear by
// Amount degrees about the square's centre, 5 Twist(Round(Amount), at least 1), 6 RippleDisc,
// 7..13 Squeeze, 14 and 15 Split with Round(Amount); any other kind leaves it white), the
// corners outside the disc are masked and the result drawn transparent on white. Nothing is
// drawn for R <= 0, an empty snapshot or a square that misses the picture. Kinds 3 to 6
// compute only the part of the square inside the picture (the rest is never drawn), so a
// square reaching far past the picture costs what the picture holds.
void DistortDab(TzelDrawImage& S, int CX, int CY, int Kind, extended Amount, int R);

// Forward ripple of Src's pixels into Dst (both 24-bit; Dst keeps what nothing reaches):
// A waves (at least 1) across the radius c = W div 2, mirrored top to bottom.
void RippleDisc(const TBitmap& Src, TBitmap& Dst, extended Amount);
// The same into a Dst that holds only Part of the whole destination. Source pixels whose
// target cannot land in the part are passed over before any trigonometry, so the work follows
// the part; those that can are mapped as in the whole, in the same order.
void RippleDisc(const TBitmap& Src, TBitmap& Dst, extended Amount, const TzelPaintFX::TPart& Part);

}  // namespace vorbel
