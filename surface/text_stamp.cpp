/*
 * Turns a caption into a picture in memory and draws that picture onto a canvas with its white
 * left out. RenderTextImage measures the text, RotatedTextStart turns the size into a starting
 * point, and DrawRotatedText writes there. DrawTextTo draws the result, and StampText wraps that
 * in a recorded history step.
 */
#include "surface/text_stamp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/numeric.h"
#include "surface/history.h"
#include "surface/recorder.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

// Steps back from the box's centre by half the text's size along the turned axes; y grows
// downwards, so the sine terms change sign. For a 60 x 20 text in 100 x 40, angle 0 gives (20, 10)
// and 90 gives (40, 50).
TPoint RotatedTextStart(int W, int H, int TextWidth, int TextHeight, int Angle) {
  const int hw = TextWidth / 2, hh = TextHeight / 2;
  const extended theta = Angle * Pi / 180, c = theta + Pi;
  const int x0 = W / 2 + static_cast<int>(Round(hw * std::cos(c))) - static_cast<int>(Round(hh * std::cos(c + Pi / 2)));
  const int y0 = H / 2 - static_cast<int>(Round(hw * std::sin(c))) + static_cast<int>(Round(hh * std::sin(c + Pi / 2)));
  return TPoint{x0, y0};
}

void DrawRotatedText(TBitmap& Bitmap, int X, int Y, int Angle, const std::string& Text, const TFont& Font) {
  TCanvas& cv = Bitmap.Canvas();
  TFont saved = cv.Font();
  TFont f;
  f.SetName(Font.Name().substr(0, 31));
  f.SetHeight(std::abs(Font.Height()));
  TFontStyles st = Font.Style();
  st.StrikeOut = false;
  f.SetStyle(st);
  f.SetColor(Font.Color());
  // Tenths of a degree, counter-clockwise; kept inside one turn so huge angles stay exact.
  const int tenths = static_cast<int>((static_cast<int64_t>(Angle) * 10) % 3600);
  // 450 degrees gives 900 here; -90 stays -900, since % keeps the sign.
  f.SetEscapement(tenths);
  f.SetOrientation(tenths);
  cv.Font() = f;
  TBkMode savedMode = cv.BkMode();
  cv.SetBkMode(bkTransparent);
  cv.TextOut(X, Y, Text);
  // The canvas belongs to the caller, so its background mode and font are put back.
  cv.SetBkMode(savedMode);
  cv.Font() = saved;
}

void RenderTextImage(TBitmap& Out, int W, int H, const TTextLook& Look, bool DrawFrame) {
  W = std::max(W, 1);
  H = std::max(H, 1);
  TBitmap b(W, H, pf24bit);  // new bitmaps are white
  TCanvas& cv = b.Canvas();
  cv.Font() = Look.Font;
  const int tw = cv.TextWidth(Look.Caption), th = cv.TextHeight(Look.Caption);
  const TPoint start = RotatedTextStart(W, H, tw, th, Look.CaptionAngle);
  if (DrawFrame) {
    cv.Brush().SetStyle(bsClear);
    cv.Rectangle(0, 0, W, H);
    cv.SetPixels(0, H - 1, clWhite);
  }
  DrawRotatedText(b, start.X, start.Y, Look.CaptionAngle, Look.Caption, Look.Font);
  // Runs last, so it works on the frame as well as the caption.
  if (Look.Outlined) TzelPaintFX::Trace(b);
  Out.Assign(b);
}

void DrawTextTo(TCanvas& Canvas, int X, int Y, int W, int H, const TTextLook& Look, bool DrawFrame) {
  TBitmap img;
  RenderTextImage(img, W, H, Look, DrawFrame);
  img.SetTransparent(true);
  // Whatever is white in the finished image is left out, even parts of the caption.
  img.SetTransparentColor(clWhite);
  Canvas.Draw(X, Y, img);
}

void StampText(TzelDrawImage& art, int X, int Y, int W, int H, const TTextLook& Look) {
  TRecordScope rec(art);
  if (rec) rec->Operation(TScriptRecorder::TextLine(X, Y, W, H, Look));
  TStepScope step(art, "Text");
  DrawTextTo(art.Canvas(), X, Y, W, H, Look, false);
  art.NotifyChanges();
}

}  // namespace vorbel
