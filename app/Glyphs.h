// The toolbar's 16 x 16 glyphs, drawn in code.
#pragma once
#include <QIcon>

namespace vorbel {

enum class TGlyph { Open, Save, New, Resize, Backgrounds, Effects, Jpeg, Freehand, Line, Rectangle, Ellipse, AirBrush };

QIcon MakeGlyph(TGlyph g);
// The window icon (the same picture as icons/vorbel.svg), drawn without loading image plugins.
QIcon MakeAppIcon();

}  // namespace vorbel
