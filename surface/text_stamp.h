// The rotatable text overlay's image: a one-line caption rotated about the centre of a box,
// optionally outlined, stamped onto a canvas with its white left out. Shared by the overlay
// control (on screen, with its frame) and by its "Paint" command and vorbel-script (into the
// picture, without the frame).
#pragma once
#include <string>

#include "platform/canvas.h"
#include "platform/types.h"

namespace vorbel {

class TBitmap;

struct TTextLook {
  std::string Caption;
  TFont Font;
  int CaptionAngle = 0;  // degrees, counter-clockwise
  bool Outlined = false;
};

// Where the text starts so that its box, turned by the angle, is centred in W x H.
TPoint RotatedTextStart(int W, int H, int TextWidth, int TextHeight, int Angle);

// Writes Text at (X, Y) on the bitmap's canvas in Font turned by Angle degrees, on a
// transparent background.
void DrawRotatedText(TBitmap& Bitmap, int X, int Y, int Angle, const std::string& Text, const TFont& Font);

// The overlay's W x H image: white ground, the optional frame (its bottom-left pixel left
// white), the turned caption, then the outline when asked. W and H below 1 count as 1.
void RenderTextImage(TBitmap& Out, int W, int H, const TTextLook& Look, bool DrawFrame);

// The image drawn onto the canvas at (X, Y) with every white pixel left out.
void DrawTextTo(TCanvas& Canvas, int X, int Y, int W, int H, const TTextLook& Look, bool DrawFrame);

class TzelDrawImage;

// The overlay's "Paint": the text of that box printed into the picture, one step "Text".
void StampText(TzelDrawImage& art, int X, int Y, int W, int H, const TTextLook& Look);

}  // namespace vorbel
