// The toolbar's 16 x 16 glyphs, drawn in code.
#pragma once
#include <QIcon>
#include <functional>

class QPainter;

namespace vorbel {

enum class TGlyph { Open, Save, New, Resize, Backgrounds, Effects, Jpeg, Freehand, Line, Rectangle, Ellipse, AirBrush };

QIcon MakeGlyph(TGlyph g);
// Paints glyph g in a 16 x 16 area.
void PaintGlyph(QPainter& p, TGlyph g);
// An icon of a 16 x 16 drawing, drawn at device scales 1, 2 and 3 so it is sharp at each.
QIcon GlyphAtEveryScale(const std::function<void(QPainter&)>& paint);
// The window icon (the same picture as icons/vorbel.svg), drawn without loading image plugins.
QIcon MakeAppIcon();

}  // namespace vorbel
