// TCanvas: drawing on one bitmap. Every figure is rasterised first and then written once per
// pixel through the pen mode, so drawing a figure twice in pmNotXor restores the picture.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/types.h"

namespace vorbel {

class TBitmap;
namespace raster {
struct Span;
struct EllipseBox;
}  // namespace raster

enum TPenStyle { psSolid, psDot, psClear };
enum TPenMode { pmCopy, pmNotXor, pmMaskNotPen };
enum TBrushStyle { bsSolid, bsClear };
enum TFillStyle { fsBorder, fsSurface };
enum TBkMode { bkOpaque, bkTransparent };

using TCopyMode = uint32_t;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcInvert = 0x00660046;

// DrawText flags.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOPREFIX = 0x0800;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  int Width() const { return width_; }
  void SetWidth(int w) { width_ = w; }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s) { style_ = s; }
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode m) { mode_ = m; }

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

class TBrush {
 public:
  TColor Color() const { return color_; }
  // Setting a colour makes a clear brush solid.
  void SetColor(TColor c) {
    color_ = c;
    style_ = bsSolid;
  }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s) { style_ = s; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

struct TFontStyles {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

class TFont {
 public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }
  // Negative: character (em) height in pixels; positive: cell height in pixels.
  int Height() const { return height_; }
  void SetHeight(int h) { height_ = h; }
  // Points at 96 pixels per inch: Height = -Size * 96 / 72.
  int Size() const;
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles s) { style_ = s; }
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  // Tenths of a degree, counter-clockwise on screen about the text's start point.
  int Escapement() const { return escapement_; }
  void SetEscapement(int e) { escapement_ = e; }
  int Orientation() const { return orientation_; }
  void SetOrientation(int o) { orientation_ = o; }

 private:
  std::string name_ = "DejaVu Sans";
  int height_ = -11;
  TFontStyles style_{};
  TColor color_ = clWindowText;
  int escapement_ = 0;
  int orientation_ = 0;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }

  TPen& Pen() { return pen_; }
  const TPen& Pen() const { return pen_; }
  TBrush& Brush() { return brush_; }
  const TBrush& Brush() const { return brush_; }
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode m) { copyMode_ = m; }
  TBkMode BkMode() const { return bkMode_; }
  void SetBkMode(TBkMode m) { bkMode_ = m; }

  // Lines: the end pixel is not drawn; the pen moves to the end point.
  void MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }
  void LineTo(int x, int y);
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  void Polyline(std::span<const TPoint> points);
  // 3n + 1 points: cubic curves, each starting at the previous end.
  void PolyBezier(std::span<const TPoint> points);

  // Boxes exclude their right and bottom edges.
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int l, int t, int r, int b, int cornerW, int cornerH);
  void Ellipse(int l, int t, int r, int b);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Ellipse of the box, from the ray through (x3, y3) counter-clockwise to the ray through (x4, y4).
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // Closed and filled even-odd.
  void Polygon(std::span<const TPoint> points);
  // The brush only, always copied whatever the pen mode.
  void FillRect(const TRect& r);
  // A one-pixel border in the brush colour.
  void FrameRect(const TRect& r);
  // tolerance (0..255): a pixel matches the colour when each channel is within it (0: equal).
  void FloodFill(int x, int y, TColor color, TFillStyle style, int tolerance = 0);

  // Exact stored colour; -1 outside. Writing outside does nothing.
  TColor Pixels(int x, int y) const;
  void SetPixels(int x, int y, TColor c);

  // Copies honour CopyMode (cmSrcCopy, cmSrcInvert) and clip to this bitmap.
  void Draw(int x, int y, const TBitmap& src);
  void StretchDraw(const TRect& dest, const TBitmap& src);
  void CopyRect(const TRect& dest, const TCanvas& src, const TRect& srcRect);
  void BitBlt(int x, int y, int w, int h, const TCanvas& src, int sx, int sy, TCopyMode rop);
  // Copies with every source pixel of exactly `color` replaced by the brush colour.
  void BrushCopy(const TRect& dest, const TBitmap& src, const TRect& srcRect, TColor color);

  // Text in Font, with Font().Color(); (x, y) is the top left of the cell box.
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  void DrawText(const std::string& text, const TRect& r, unsigned flags);

  // Wide-pen ellipse outlines are kept by shape and reused, moved, where that gives the very
  // same spans; off (as under VORBEL_NO_SIMD=1) every outline is computed where it is.
  static void SetOutlineStore(bool on);
  static bool OutlineStore();

 private:
  friend class TFiguresBackToFront;
  int PenWidth() const;
  bool ThinPen() const;
  // Writes the pen spans and the interior minus the outline (brush), each once, through the pen
  // mode. `cover` is the outline a solid pen would draw when the pen is dotted (its gaps stay
  // untouched by the brush); null when it is `pen` itself.
  void PaintFigure(std::vector<raster::Span>& pen, std::vector<raster::Span>* interior,
                   const std::vector<raster::Span>* cover = nullptr);
  void StrokePath(std::vector<raster::Span>& out, std::span<const TPoint> pts, bool closed,
                  std::vector<raster::Span>* cover = nullptr) const;
  void EllipseStroke(std::vector<raster::Span>& out, const raster::EllipseBox& e,
                     std::vector<raster::Span>* cover) const;
  // kind 0 Arc, 1 Chord, 2 Pie.
  void ArcFigure(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

  TBitmap& bitmap_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TCopyMode copyMode_ = cmSrcCopy;
  TBkMode bkMode_ = bkOpaque;
  TPoint penPos_{};
};

}  // namespace vorbel
