// TzelDrawImage: the painting surface. It owns the picture, the working bitmaps, the stroke
// state and the effects engine and airbrush, and turns mouse events into painting through a
// registry of tools chosen by name (Shape).
//
// How a tool family plugs in
// --------------------------
// A family is one .cpp file (tools_basic.cpp, tools_shapes.cpp, ...) that defines
//     void RegisterXxxTools(TToolRegistry& reg);
// and adds its handlers by exact tool name, stage names included:
//     reg.Register("chord1", {.Release = &ChordStage1Release});
// Handlers are plain functions `void(TzelDrawImage&, const TToolEvent&)`. Fields left null are
// no branch. Each name has at most one press, one move, one release and one right-press
// branch; registering a branch twice for one name throws std::logic_error at start-up.
// The family's function is then added, one line, to the list in surface/tool_families.cpp.
// That list is explicit on purpose: the surface is a static library, and the linker drops
// object files nobody references, so self-registering statics would silently vanish.
//
// The frame (MouseDown / MouseMove / MouseUp / RightClickAt) runs the common steps and calls
// the branch of the current tool at the documented place:
//   press   after Start/LastPoint = the press point, pen moved there, Drawing set,
//           SavedPenMode stored;
//   move    only while Drawing; Stroke.LastPoint still holds the previous position, the frame
//           sets it to (X, Y) after the branch;
//   release with X, Y the release point and LastPoint the last move position; the frame clears
//           Drawing afterwards (except for polygon, polyline and polybezier);
//   right   on a right press, before the common AnchorPoint step.
// The frame restores the pen mode to Stroke.SavedPenMode after every branch, so branches may
// switch to pmNotXor freely. The presses of the last stages ("arc3", "chord3", "pie3",
// "bezier3", "skewrect2", "triangle2", "cube2") belong to the frame's stage resets
// (tools_basic.cpp); shape families register only their other branches.
//
// Change notification: after each handler the surface collects what the picture's canvas
// marked (TBitmap::TakeChanged / TakeSizeChanged) and tells its view once. Tools that write
// rows through ScanLine must call Picture().MarkChanged themselves. Code that changes the
// picture outside the mouse handlers (effects, file loading) calls NotifyChanges() after it.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/types.h"
#include "surface/history.h"

namespace vorbel {

class TkwAirBrush;
class TzelPaintFX;
class TzelDrawImage;
class TSelection;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The modifier keys of a mouse event: ssShift | ssCtrl, ...
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(TShiftFlag f) : bits_(f) {}
  constexpr bool Contains(TShiftFlag f) const { return (bits_ & f) != 0; }
  constexpr bool Shift() const { return Contains(ssShift); }
  constexpr bool Alt() const { return Contains(ssAlt); }
  constexpr bool Ctrl() const { return Contains(ssCtrl); }
  constexpr TShiftState operator|(TShiftState o) const { return TShiftState(bits_ | o.bits_); }
  constexpr bool operator==(const TShiftState&) const = default;

 private:
  constexpr explicit TShiftState(unsigned b) : bits_(static_cast<uint8_t>(b)) {}
  uint8_t bits_ = 0;
};
constexpr TShiftState operator|(TShiftFlag a, TShiftFlag b) { return TShiftState(a) | TShiftState(b); }

// One mouse event as a tool branch sees it. Button is mbLeft for moves.
struct TToolEvent {
  TMouseButton Button = mbLeft;
  TShiftState Shift;
  int X = 0;
  int Y = 0;
};

using TToolHandler = void (*)(TzelDrawImage& S, const TToolEvent& E);

struct TToolHandlers {
  TToolHandler Press = nullptr;
  TToolHandler Move = nullptr;
  TToolHandler Release = nullptr;
  TToolHandler Right = nullptr;
  // The figure stays open after a release (the stroke keeps drawing until a right press
  // closes it): polygon, polyline, polybezier. Every other tool ends its stroke on release.
  bool KeepsFigureOpen = false;
};

// Tool name (exact, case-sensitive) -> branches.
class TToolRegistry {
 public:
  // Merges the non-null branches into the entry of `name`; throws std::logic_error when a
  // branch of that name is already registered.
  void Register(std::string_view name, const TToolHandlers& h);
  // Null for names no tool knows. Entries never move once added.
  const TToolHandlers* Find(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, TToolHandlers, std::less<>> tools_;
};

// The one registry, filled by the families of tool_families.cpp on first use.
TToolRegistry& ToolRegistry();

// Kinds of rubber-band preview shared by the release-completed tools.
enum class TBandKind {
  Line,       // pen moved to the start, line to the point
  Rectangle,  // box of the two corners
  RoundRect,  // with a RoundCorner x RoundCorner corner ellipse
  Ellipse,    // in the box of the two corners
  DottedRect  // rectangle with the pen dotted during the preview, solid after it
};

// The stroke state shared by every tool: one per surface.
struct TStrokeState {
  // ---- The mouse frame (surface_mouse.cpp), read by every tool ----
  TPoint StartPoint{};             // where the stroke was pressed (the anchor with Ctrl+Shift)
  TPoint LastPoint{};              // the previous event's position while a branch runs
  bool Drawing = false;            // a stroke is open; polygon, polyline and polybezier keep it open
  TPenMode SavedPenMode = pmCopy;  // the pen mode before the branch, put back after it
  TColor DownPenColor = 0;         // pen and brush colours at the press: shaded shapes, decoline
  TColor DownBrushColor = 0;
  TPoint AnchorPoint{};  // the last right press: Ctrl+Shift presses, cloneall, clonenottarget
  int RoundCorner = 10;  // the corner of the RoundRect band: roundrect

  // ---- The range and FClip: copy tools (snapshot, paste*, transcopy, range*), ClipRange ----
  TRect RangeRect{0, 0, 256, 256};        // the range; Left, Top, Right, Bottom all inclusive
  TCopyMode ClipCopyMode = 0;             // how ClipRange combines the range into FClip
  TColor TransCopyColor = 0xFFFFFF;       // transcopy: the colour the brush replaces
  TBrushStyle SavedBrushStyle = bsSolid;  // snapshot: brush and pen width during the drag
  int SavedPenWidth = 0;

  // ---- Figure tools ----
  static constexpr int MaxPolyPoints = 100;
  TPoint PolyPoints[MaxPolyPoints + 1] = {};  // polygon, polyline: the vertices so far
  int PolyCount = 0;                          // 0..MaxPolyPoints
  TPoint BezierPoints[4] = {};                // polybezier and the multi-stage bezier
  bool BezierCtrl1Fixed = false;              // polybezier: control points already placed
  bool BezierCtrl2Fixed = false;
  TPoint ShapePoints[5] = {};  // multi-stage skewrect, triangle, cube: the corners so far
  TRect ArcRect{};             // multi-stage arc, chord, pie: the box, then the rays' two points
  TPoint ArcStart{};
  TPoint ArcEnd{};
  TPoint StarVertices[13] = {};  // star: its first points; sym: the copies' positions
  double SpiralFactor = 0.99;    // spiral
  int SpiralStep = 1;
  int SpiroTurns = 40;  // spiro

  // ---- Strokes ----
  std::string LineDirection;  // sline: "none", "h" or "v"; "none" at each press
  int SLineThreshold = 5;     // sline: the jump that switches the lock

  // ---- Texture and distortion brushes ----
  int16_t BlurKernel[5][5] = {};  // blur* texture tools: the ring filter
  TRect ZoomRect{0, 0, 50, 50};   // zoombrush, zoomkeepbrush: the square taken
};

// What the view must repaint after a handler.
struct TPictureChange {
  TRect Rect;                // changed pixels, inside the picture; may be empty when only the size changed
  bool SizeChanged = false;  // the picture has a new size: lay out and repaint all of it
};

class TScriptRecorder;

class TzelDrawImage {
 public:
  // Create followed by Loaded, as the program starts: a white 256 x 256 picture, clear brush,
  // black pen, Shape "line".
  TzelDrawImage();
  // Create only (the layout's 256 x 256 white 32-bit picture, brush still solid white);
  // Loaded() may follow.
  struct TCreateOnly {};
  explicit TzelDrawImage(TCreateOnly);
  ~TzelDrawImage();
  TzelDrawImage(const TzelDrawImage&) = delete;
  TzelDrawImage& operator=(const TzelDrawImage&) = delete;

  // Resizes the picture to 256 x 256, clears it to white, then leaves the brush clear.
  void Loaded();

  // ---- Properties (setters only store) ----
  const std::string& Shape() const { return FShape; }
  void SetShape(std::string_view value);
  bool polygonchecked() const { return FPolygonChecked; }
  void SetPolygonChecked(bool v) { FPolygonChecked = v; }
  using TColorPicked = std::function<void(TzelDrawImage& sender, TColor Acolor)>;
  const TColorPicked& onColorPicked() const { return FOnColorPicked; }
  void SetOnColorPicked(TColorPicked f) { FOnColorPicked = std::move(f); }
  int stars() const { return FStars; }
  void SetStars(int v) { FStars = v; }
  int starpoints() const { return FStarPoints; }
  void SetStarPoints(int v) { FStarPoints = v; }
  int blocks() const { return FBlocks; }
  void SetBlocks(int v) { FBlocks = v; }
  int spirals() const { return FSpirals; }
  void SetSpirals(int v) { FSpirals = v; }
  // Flood fill's tolerance per channel, 0..255 (0: only the colour clicked is filled).
  int FillTolerance() const { return FFillTolerance; }
  void SetFillTolerance(int v) { FFillTolerance = std::clamp(v, 0, 255); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v) { FAutoSize = v; }

  // The picture and its canvas.
  TBitmap& Picture() { return *FPicture; }
  const TBitmap& Picture() const { return *FPicture; }
  TCanvas& Canvas() { return FPicture->Canvas(); }
  // The control's client size: the picture's size while AutoSize is set.
  int Width() const;
  int Height() const;
  void SetBounds(int w, int h);

  // ---- Fields used directly by tools and windows ----
  std::array<uint8_t, 256> FLightTable{};  // Round(255 * sin(i/255 * pi/2))
  std::vector<std::string> ShapeList;      // the 100 selectable tools, in list order
  TBitmap FZoomSource;                     // picture copy taken by the zoom tools
  std::unique_ptr<TkwAirBrush> FAirBrush;
  TBitmap FClip;  // the working bitmap, 24-bit after ClipRange
  std::unique_ptr<TzelPaintFX> FPaintFX;
  TStrokeState Stroke;
  // Set while a recording runs (surface/recorder.h): the surface's operations report to it.
  TScriptRecorder* Recorder = nullptr;

  // ---- Clip operations; the range is Stroke.RangeRect, inclusive on all sides ----
  // FClip sized to the range (zero when the range is empty or inverted) and filled.
  void ClearClip(TColor Color);
  // Sizes FClip like ClearClip and combines the range's pixels into it with ClipCopyMode
  // (cmSrcInvert xors, anything else copies); parts of the range outside the picture are left
  // as the clip held them. FClip ends 24-bit.
  void ClipRange();
  // Range = whole picture, FClip = exact 24-bit copy of it.
  void ClipAll();
  // FZoomSource = 24-bit copy of the picture.
  void SaveZoomSource();

  // Shows the owned tool windows (through the host).
  void ShowEffects();
  void ShowBackgrounds();

  // ---- Preview: what an effect or a background made, shown by the preview window ----
  // Keeps a copy of the bitmap and shows the preview window (through the host).
  void ShowPreview(const TBitmap& Bitmap);
  // The same without a copy: Bitmap's pixels become the preview and Bitmap receives the old
  // preview's, a buffer to reuse (the effect wrappers of effects_table.cpp hand over their
  // result, or FClip).
  void TakePreview(TBitmap& Bitmap);
  // The preview window's "Use": draws the preview at 0,0 onto the picture (cut at its edges);
  // with a selection only the preview's pixels inside it are drawn.
  void UsePreview();
  const TBitmap& PreviewBitmap() const { return FPreviewBitmap; }

  // The rectangle selection (surface/selection.h).
  TSelection& Selection();
  const TSelection& Selection() const;

  // Edit > Trace: the picture replaced by its traced contours (through a temporary bitmap).
  void TraceContour();

  void DoColorPicked(TColor Color);

  // ---- Mouse protocol ----
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void RightClickAt(int X, int Y, TShiftState Shift);

  // ---- Rubber band ----
  // One preview figure from a to b in pmNotXor with the current pen and brush.
  void DrawBand(TBandKind Kind, TPoint a, TPoint b);
  // The move step of a release-completed tool: erases the band StartPoint..LastPoint, draws
  // StartPoint..(X, Y) and sets LastPoint to (X, Y).
  void RubberBand(TBandKind Kind, int X, int Y);

  // ---- Change notification ----
  using TChangeListener = std::function<void(const TPictureChange&)>;
  void SetOnChange(TChangeListener f) { FOnChange = std::move(f); }
  // Collects the picture's marks and tells the listener when anything changed; the marks go
  // to the open history step too (outside any step they make a step of their own).
  void NotifyChanges();

  // ---- History (surface/history.h; gestures in surface_history.cpp) ----
  // Opens a step; nested calls join the outer one. Opening a step while a tool's gesture is
  // still open (a figure of several clicks) first closes the gesture's step.
  void BeginStep(std::string_view name);
  // Closes it; a step that changed nothing is dropped.
  void EndStep();
  bool CanUndo() const;
  bool CanRedo() const;
  std::string UndoName() const;  // "" when none
  std::string RedoName() const;
  // Undo in the middle of a gesture or an unfinished figure cancels it: the picture goes back
  // to how it was before the figure began and the tool starts afresh (the release of a
  // cancelled drag is ignored). Otherwise the last step is taken back.
  void Undo();
  void Redo();
  // The picture differs from the one MarkSaved was called for (at start: the new picture).
  bool Modified() const;
  void MarkSaved();
  // Forgets every step; the picture as it is becomes the saved state.
  void ClearHistory();
  THistory& History() { return *FHistory; }
  const THistory& History() const { return *FHistory; }
  // Called after anything that can change what CanUndo, CanRedo, the names or Modified say.
  void SetOnHistory(std::function<void()> f) { FOnHistory = std::move(f); }
  // The step name for a tool ("star" -> "Star", a stage such as "arc2" -> "Arc").
  static std::string StepNameOfTool(std::string_view shape);
  // What the next UsePreview is called in the history ("Gaussian Blur", "Background").
  void SetPreviewName(std::string name) { FPreviewName = std::move(name); }

  // ---- Helpers (pure) ----
  static uint8_t RedOf(TColor c) { return static_cast<uint8_t>(GetRValue(ColorToRGB(c))); }
  static uint8_t GreenOf(TColor c) { return static_cast<uint8_t>(GetGValue(ColorToRGB(c))); }
  static uint8_t BlueOf(TColor c) { return static_cast<uint8_t>(GetBValue(ColorToRGB(c))); }
  static TColor MixColors(TColor a, TColor b);
  // Rotation about the centre; a positive angle (radians) turns clockwise on the screen.
  static TPoint RotatePoint(TPoint Centre, TPoint P, double Angle);
  // The point moved along its ray from the centre to Factor times its distance.
  static TPoint ScalePoint(TPoint Centre, TPoint P, double Factor);
  // The picture's colour at (x, y), the nearest edge pixel for points outside, white for an
  // empty picture.
  TColor PixelClamped(int x, int y) const;

 private:
  void Create();
  void FinishHandler();
  // NotifyChanges with or without telling the history.
  void Announce(bool record);
  void FireHistory();
  // The gesture step: opened by the mouse frame, closed when the tool's figure is complete.
  void BeginGesture();
  void EndGesture();
  void EndGestureIfComplete();
  void CancelGesture();
  // The figure's stroke state forgotten: its tool starts afresh at the next press.
  void ResetFigure();
  bool MidFigure() const;
  struct TGestureEnd;

  std::unique_ptr<TBitmap> FPicture;
  std::string FShape;
  const TToolHandlers* FTool = nullptr;  // registry entry of FShape, resolved by SetShape
  bool FPolygonChecked = false;
  TColorPicked FOnColorPicked;
  int FBlocks = 0;
  int FStars = 0;
  int FFillTolerance = 0;
  int FStarPoints = 0;
  int FSpirals = 0;
  bool FAutoSize = false;
  int FWidth = 0;
  int FHeight = 0;
  TChangeListener FOnChange;
  TBitmap FPreviewBitmap;
  std::string FPreviewName;
  std::unique_ptr<THistory> FHistory;
  std::function<void()> FOnHistory;
  bool FGestureStep = false;       // the open step is the mouse frame's
  bool FGestureCancelled = false;  // an undo cancelled the drag: its release is ignored
  std::string FGestureTool;        // the tool (stage base) the gesture step belongs to
  std::unique_ptr<TSelection> FSelection;
};

}  // namespace vorbel
