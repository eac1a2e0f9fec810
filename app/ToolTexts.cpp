/*
 * Holds the fixed English wording for the tools, for the prompts of tools that take several
 * clicks, and for the effects, and hands it out translated. The tables are constexpr arrays of
 * plain literals, so nothing is translated when the program loads; the functions at the end look
 * up a row and pass its text to QCoreApplication::translate at each call. Tools and prompts are
 * found by an exact name, effects by their position in the table. Callers get spans and pointers
 * straight into the tables, so rows are shared and read-only. There is no mutable state and no
 * required order of calls.
 */
#include "app/ToolTexts.h"

#include <QCoreApplication>
#include <algorithm>

namespace vorbel {

namespace {

// Expands to the bare literal, which is what lets the tables below be constexpr. The context
// "Tools" must be the same string that the translate calls at the end of the file pass, since a
// translation is found by context and source text together. For the same reason, rewording an
// English text changes its key: existing translations stop matching and the English shows until
// they are updated.
#define T(s) QT_TRANSLATE_NOOP("Tools", s)

// The family captions are named constants so that a tool's row and the list of families use the
// very same text. A mistyped constant fails to compile, whereas a mistyped literal in one of a
// hundred rows would quietly make a family of its own. The captions are English source text, so
// code that groups tools should compare these and translate them just for display.
constexpr const char* kBasic = T("Lines and pens");
constexpr const char* kShapes = T("Shapes");
constexpr const char* kShaded = T("Shaded");
constexpr const char* kTexture = T("Textured");
constexpr const char* kDistort = T("Distortion");
constexpr const char* kMorph = T("Morph");
constexpr const char* kColour = T("Colour");
constexpr const char* kCopy = T("Copy and clone");

// The order here is the order in which ToolFamilies() hands the families out, and it is
// independent of the order of the tools. A new family needs its constant above and an entry here:
// a row may use a constant that is missing from this list and still compile, but a caller that
// walks ToolFamilies() would then never come to that tool's family.
constexpr const char* kFamilies[] = {kBasic, kShapes, kShaded, kTexture, kDistort, kMorph, kColour, kCopy};

// One row per tool, in the shapes list's order.
constexpr TToolText kTools[] = {
    {"airbrush", T("Airbrush"), kBasic, T("Sprays the airbrush colour while the button is held"), 'A'},
    {"arc", T("Arc"), kShapes, T("Drag the ellipse's box, then click where the arc starts and ends")},
    {"bars", T("Bars"), kShapes, T("Fills the bar of the grid under the mouse with the fill colour")},
    {"bezier", T("Bézier curve"), kShapes, T("Drag between the end points, then drag each of the two control points")},
    {"blocks", T("Blocks"), kShapes, T("Fills the block of the grid under the mouse with the fill colour")},
    {"bluebrush", T("Blue brush"), kColour, T("Keeps only the blue of the picture under the brush")},
    {"blurcurves", T("Blur curves"), kTexture,
     T("Covers the picture with curves in tones of the pen, then softens it")},
    {"blurlines", T("Blur lines"), kTexture, T("Covers the picture with lines in tones of the pen, then softens it")},
    {"blurovals", T("Blur ovals"), kTexture, T("Covers the picture with ovals in tones of the pen, then softens it")},
    {"blurpoly", T("Blur polygons"), kTexture,
     T("Covers the picture with polygons in tones of the pen, then softens it")},
    {"blurrects", T("Blur rects"), kTexture,
     T("Covers the picture with rectangles in tones of the pen, then softens it")},
    {"border", T("Border"), kShapes, T("A frame round the picture, as thick as the drag is high and wide")},
    {"brightnessbrush", T("Brightness"), kColour, T("Lightens or darkens a disc: drag out its size and strength")},
    {"chord", T("Chord"), kShapes, T("Drag the ellipse's box, then click the two ends of the chord")},
    {"cloneall", T("Clone"), kCopy, T("Right-click the source, then paint a copy of it under the mouse"), 'C'},
    {"clonenottarget", T("Clone, keep"), kCopy,
     T("Clones like Clone but leaves out the colour of the right-clicked pixel")},
    {"cmirror", T("Point mirror"), kCopy, T("Paints the stroke and its copy turned round the centre")},
    {"cone", T("Cone"), kShapes, T("Lines fanning from the picture's centre line between the press and release rows")},
    {"contrastbrush", T("Contrast"), kColour, T("Raises or lowers the contrast of a disc: drag out its size")},
    {"cube", T("Cube"), kShapes, T("Drag the front face, then drag out the depth")},
    {"darkerbrush", T("Darker brush"), kColour, T("Darkens the picture under the brush")},
    {"decobar", T("Deco bar"), kShaded, T("A bar of nested strokes graded from the pen to the fill colour")},
    {"decooval", T("Deco oval"), kShaded, T("An oval of nested strokes graded from the pen to the fill colour")},
    {"dropletsphere", T("Droplet"), kShaded, T("A shaded sphere like a drop of the fill colour")},
    {"ellipse", T("Ellipse"), kShapes, T("Drag the box of an ellipse; the fill colour fills it"), 'E'},
    {"fisheyebrush", T("Fisheye"), kDistort, T("A lens that bulges the picture under the mouse")},
    {"fisheyefixbrush", T("Fixed fisheye"), kDistort, T("A bulging lens that stays where the drag started")},
    {"floodfill", T("Fill"), kBasic, T("Fills the area of one colour under the click with the fill colour"), 'F'},
    {"freehand", T("Freehand"), kBasic, T("Draws with the pen wherever the mouse goes"), 'P'},
    {"globe", T("Globe"), kShapes, T("A globe of meridians and parallels in the dragged box")},
    {"gradientbrush", T("Gradient"), kColour, T("Short gradients between the picture's colours along the stroke")},
    {"graybrush", T("Grey brush"), kColour, T("Turns the picture under the brush grey")},
    {"greenbrush", T("Green brush"), kColour, T("Keeps only the green of the picture under the brush")},
    {"halfbluebrush", T("Half blue"), kColour, T("Halves the blue of the picture under the brush")},
    {"halfgreenbrush", T("Half green"), kColour, T("Halves the green of the picture under the brush")},
    {"halfredbrush", T("Half red"), kColour, T("Halves the red of the picture under the brush")},
    {"hmirror", T("Mirror ↕"), kCopy, T("Paints the stroke and its mirror image across the middle row")},
    {"intercolumn", T("Shaded columns"), kShaded, T("Fills the box with columns graded between pen and fill colour")},
    {"interprect", T("Shaded rect"), kShaded, T("Fills the box with rectangles graded between pen and fill colour")},
    {"intersphere", T("Sphere"), kShaded, T("A sphere shaded from the pen to the fill colour")},
    {"lighterbrush", T("Lighter brush"), kColour, T("Lightens the picture under the brush")},
    {"line", T("Line"), kBasic, T("Drag a straight line in the pen colour and width"), 'L'},
    {"maze", T("Maze"), kShapes, T("A maze of random walls in the dragged box")},
    {"mbBottom", T("Squeeze down"), kMorph, T("Squeezes a disc toward its bottom: drag out size and strength")},
    {"mbDiamond", T("Diamond"), kMorph, T("Squeezes a disc into a diamond: drag out size and strength")},
    {"mbHor", T("Squeeze ↔"), kMorph, T("Squeezes a disc toward its middle row: drag out size and strength")},
    {"mbHorBox", T("Stretch box ↔"), kMorph, T("Stretches a thin band across a square, sideways")},
    {"mbHorOval", T("Stretch oval ↔"), kMorph, T("Stretches a thin band across a disc, sideways")},
    {"mbRound", T("Squeeze round"), kMorph, T("Squeezes a disc toward its centre: drag out size and strength")},
    {"mbRound2", T("Squeeze ×2"), kMorph, T("Squeezes a disc toward its centre twice as hard")},
    {"mbSplitRound", T("Split round"), kMorph, T("Splits a disc open from its centre: drag out size and strength")},
    {"mbSplitWaste", T("Split waist"), kMorph, T("Splits a disc open along its waist: drag out size and strength")},
    {"mbTop", T("Squeeze up"), kMorph, T("Squeezes a disc toward its top: drag out size and strength")},
    {"mbVerBox", T("Stretch box ↕"), kMorph, T("Stretches a thin band across a square, up and down")},
    {"mbVerOval", T("Stretch oval ↕"), kMorph, T("Stretches a thin band across a disc, up and down")},
    {"mbWaste", T("Squeeze waist"), kMorph, T("Pinches a disc in at its waist: drag out size and strength")},
    {"mirror4", T("Mirror ×4"), kCopy, T("Paints the stroke mirrored into all four quarters")},
    {"mixbrush", T("Mixing pen"), kColour, T("A freehand pen whose colour mixes with the picture it passes")},
    {"multisphere", T("Multi-sphere"), kShaded, T("Spheres shaded in several bands of colour")},
    {"notbluebrush", T("No blue"), kColour, T("Takes the blue out of the picture under the brush")},
    {"notgreenbrush", T("No green"), kColour, T("Takes the green out of the picture under the brush")},
    {"notredbrush", T("No red"), kColour, T("Takes the red out of the picture under the brush")},
    {"paintpick", T("Eyedropper"), kBasic, T("Click a pixel: its colour becomes the fill colour (Alt mixes two)"), 'K'},
    {"paste", T("Paste range"), kCopy, T("Click to place a copy of the range taken with Snapshot")},
    {"pastecolor", T("Paste fill"), kCopy, T("Places the range's pixels of exactly the fill colour")},
    {"pastecolorx", T("Paste others"), kCopy, T("Places the range's pixels of every colour but the fill")},
    {"pie", T("Pie"), kShapes, T("Drag the ellipse's box, then click where the slice starts and ends")},
    {"polybezier", T("Curve chain"), kBasic, T("Click the points of a smooth curve; right-click ends it")},
    {"polygon", T("Polygon"), kBasic, T("Click the corners one by one; right-click closes the polygon"), 'G'},
    {"polyline", T("Polyline"), kBasic, T("Click the points of a line one by one; right-click ends it")},
    {"rangemove", T("Move range"), kCopy, T("Drags an inverted copy of the range over the picture")},
    {"rangesmear", T("Smear range"), kCopy, T("Smears inverted copies of the range along the drag")},
    {"rectangle", T("Rectangle"), kShapes, T("Drag a rectangle; the fill colour fills it"), 'R'},
    {"redbrush", T("Red brush"), kColour, T("Keeps only the red of the picture under the brush")},
    {"rimplebrush", T("Ripple brush"), kDistort, T("Ripples the picture in rings under the mouse")},
    {"risingwavesphere", T("Rising waves"), kShaded, T("A sphere shaded in waves that rise to its top")},
    {"rollmixbrush", T("Rolling mix"), kColour, T("A mixing pen that rolls the picture's colours along")},
    {"rotatebrush", T("Rotate brush"), kDistort, T("Turns a disc of the picture: drag out size and angle")},
    {"roundrect", T("Round rect"), kShapes, T("Drag a rectangle with rounded corners")},
    {"saturationbrush", T("Saturation"), kColour, T("Strengthens or fades the colours of a disc")},
    {"skewrect", T("Parallelogram"), kShapes, T("Drag the first edge, then click the third corner")},
    {"sline", T("Straight pen"), kBasic, T("A freehand pen that locks to straight horizontal or vertical runs")},
    {"smoothbrush", T("Smooth brush"), kColour, T("Softens the picture under the brush")},
    {"snapshot", T("Snapshot"), kCopy, T("Drag the range that the paste and range tools copy")},
    {"spiral", T("Spiral"), kShapes, T("A spiral round the press point; the spirals bar sets its turns")},
    {"spiro", T("Spirograph"), kShapes, T("A spirograph round the centre of a square picture")},
    {"star", T("Star"), kShapes, T("A star from the press point to its tip; the bars set points and copies")},
    {"sym", T("Kaleidoscope"), kCopy, T("Paints the stroke turned round the centre as often as starpoints says")},
    {"texcurves", T("Texture curves"), kTexture,
     T("Covers the picture with curves in tones of the pen; the drag sets the cell")},
    {"texlines", T("Texture lines"), kTexture,
     T("Covers the picture with lines in tones of the pen; the drag sets the cell")},
    {"texovals", T("Texture ovals"), kTexture,
     T("Covers the picture with ovals in tones of the pen; the drag sets the cell")},
    {"texpoly", T("Texture polys"), kTexture,
     T("Covers the picture with polygons in tones of the pen; the drag sets the cell")},
    {"texrects", T("Texture rects"), kTexture,
     T("Covers the picture with rectangles in tones of the pen; the drag sets the cell")},
    {"transcopy", T("Paste, swap"), kCopy, T("Places the range with its white turned into the fill colour")},
    {"triangle", T("Triangle"), kShapes, T("Drag the first edge, then click the third corner")},
    {"twistbrush", T("Twist brush"), kDistort, T("Twists the picture round the mouse")},
    {"vmirror", T("Mirror ↔"), kCopy, T("Paints the stroke and its mirror image across the middle column")},
    {"wavesphere", T("Wave sphere"), kShaded, T("A sphere shaded in waves of colour")},
    {"zoombrush", T("Zoom brush"), kDistort, T("Enlarges the square under the press over the whole picture")},
    {"zoomkeepbrush", T("Zoom and keep"), kDistort, T("Enlarges the square under the mouse, keeping what it did")},
};
// Stops the build when a tool is added or dropped without a matching change to this number, which
// the palette's description also states. It checks the count alone: a repeated name, or a row in
// the wrong place, still compiles. Rows that end after the description leave the last field, the
// key, at its default; "airbrush" sets 'A', while "arc" sets none.
static_assert(std::size(kTools) == 100);

// What the next click does, by the surface's Shape while a staged tool is under way.
struct TStageHint {
  // Compared as a whole with the surface's shape, so a stage needs a row of its own: "arc" does
  // not cover "arc1".
  const char* Shape;
  // English source text in the "Tools" context, translated when the hint is asked for.
  const char* Hint;
};
// A tool's first step goes by its plain name and the later ones add a number. For the arc, "arc"
// asks for the ellipse's box, "arc1" for the start and "arc2" for the end; a triangle has just
// "triangle" and "triangle1". Tools whose step repeats, such as "polygon", need one row, because
// the same prompt holds for click after click. The numbered names are stages and not tools, so
// they have no row in the tool table. If a stage is renamed in the drawing code, its row here must
// follow, or its hint disappears without an error.
constexpr TStageHint kStages[] = {
    {"arc", T("drag the box of the ellipse")},
    {"arc1", T("click where the arc starts")},
    {"arc2", T("click where the arc ends")},
    {"chord", T("drag the box of the ellipse")},
    {"chord1", T("click the first end of the chord")},
    {"chord2", T("click the second end of the chord")},
    {"pie", T("drag the box of the ellipse")},
    {"pie1", T("click where the slice starts")},
    {"pie2", T("click where the slice ends")},
    {"triangle", T("drag the first edge")},
    {"triangle1", T("click the third corner")},
    {"skewrect", T("drag the first edge")},
    {"skewrect1", T("click the third corner")},
    {"cube", T("drag the front face")},
    {"cube1", T("drag out the depth")},
    {"bezier", T("drag from one end point to the other")},
    {"bezier1", T("drag the first control point")},
    {"bezier2", T("drag the second control point")},
    {"polygon", T("click the next corner; right-click closes")},
    {"polyline", T("click the next point; right-click ends")},
    {"polybezier", T("click the next point; right-click ends")},
    {"paintpick", T("click the colour to pick")},
    {"paste", T("click where the range goes")},
    {"cloneall", T("right-click the source, then paint")},
    {"clonenottarget", T("right-click the source, then paint")},
    {"", T("no tool: choose one in the list or the palette")},
};

#undef T

// Effects, in the effects table's order: the tree's caption and one line.
#define E(s) QT_TRANSLATE_NOOP("Effects", s)
// Position is the key here, because captions repeat: "Round" is at index 37, where it squeezes
// toward the centre, and again at 39, where it splits the picture open; "Waste" is at 36 and 40. A
// lookup by caption could not tell these apart. Inserting or moving a row shifts the descriptions
// of the rows after it, so the effects table must change in step. The captions are not wrapped in
// E, so just the descriptions are marked as translatable.
constexpr TEffectText kEffects[] = {
    {"Contrast", E("Raises the contrast: darks darker, lights lighter")},
    {"Saturation", E("Makes the colours stronger")},
    {"Brightness", E("Lightens the whole picture")},
    {"Gaussian Blur", E("Softens the picture evenly; the bar sets the radius")},
    {"Split Blur", E("Blurs by mixing copies shifted apart by the bar")},
    {"Color", E("Adds coloured noise")},
    {"Mono", E("Adds grey noise")},
    {"Smooth", E("Smooths out small details")},
    {"Seamless", E("Blends the edges so the picture tiles without seams")},
    {"Mosaic", E("Breaks the picture into squares of one colour")},
    {"Twist", E("Twists the picture round its centre")},
    {"Fisheye", E("Bulges the middle of the picture as through a lens")},
    {"Normal", E("Bends the picture in waves")},
    {"Extra", E("Bends the picture in stronger waves")},
    {"Inference", E("Overlays two wave patterns; turb sets the second")},
    {"Rotate", E("Turns the picture by the bar's angle round the rot centre")},
    {"Split Light", E("Runs the colours through a light curve the bar's number of times")},
    {"Deep", E("Folds the picture into wings that fall deep")},
    {"Down", E("Folds the picture into wings pointing down")},
    {"Up", E("Folds the picture into wings pointing up")},
    {"Fold", E("Folds the picture over itself")},
    {"Touche", E("Folds the picture so its wings touch")},
    {"Flyer", E("Folds the picture into flying wings")},
    {"Flipover", E("Flips the picture's wings over")},
    {"Wavy", E("Folds the picture into wavy wings")},
    {"Emboss", E("Makes the picture look pressed into metal")},
    {"Red", E("Sets the red of every pixel by the bar")},
    {"Green", E("Sets the green of every pixel by the bar")},
    {"Blue", E("Sets the blue of every pixel by the bar")},
    {"XRed", E("Crosses the red with the bar's value")},
    {"XGreen", E("Crosses the green with the bar's value")},
    {"XBlue", E("Crosses the blue with the bar's value")},
    {"Horizontal", E("Squeezes the picture toward its middle row")},
    {"Top", E("Squeezes the picture toward its top")},
    {"Bottom", E("Squeezes the picture toward its bottom")},
    {"Diamond", E("Squeezes the picture into a diamond")},
    {"Waste", E("Pinches the picture in at its waist")},
    {"Round", E("Squeezes the picture toward its centre")},
    {"Double Round", E("Squeezes the picture toward its centre twice")},
    {"Round", E("Splits the picture open from its centre")},
    {"Waste", E("Splits the picture open along its waist")},
    {"Shear", E("Slants the picture sideways by the bar's percentage")},
    {"Plasma", E("Paints clouds of plasma colour; turb sets their roughness")},
    {"MandelBrot", E("Paints the Mandelbrot set")},
    {"Julia", E("Paints a Julia set")},
    {"Triangles", E("Breaks the picture into triangles of one colour")},
    {"Tooth", E("Ripples the picture in saw teeth")},
    {"Triangle", E("Ripples the picture in triangle waves")},
    {"Random", E("Ripples the picture at random")},
    {"Tile", E("Gives the picture a tiled texture")},
    {"Overlap", E("Gives the picture a texture of overlapping tiles")},
    {"Map", E("Shades the picture as a height map")},
    {"Blend", E("Blends the clipboard's picture of the same size into it")},
    {"Solarize", E("Inverts the tones above the bar's level")},
    {"Posterize", E("Reduces every channel to fewer levels")},
};
#undef E
// Catches a row added or lost here, but not two rows swapped, which would give both effects the
// wrong description.
static_assert(std::size(kEffects) == 55);

}  // namespace

// The span looks into a static array, so it and the rows it shows stay valid for the whole run and
// can be kept without copying. The texts in the rows are still English; pass a row to ToolTitle or
// ToolDescription for display.
std::span<const TToolText> ToolTexts() { return kTools; }

// Finds a tool's row by its internal name, which is never translated. The match is exact and
// case-sensitive: "mbTop" is found, "mbtop" is not, and neither is a stage name such as "arc1".
// The result points into the static table, so the caller must not free it and may keep it.
const TToolText* FindToolText(std::string_view name) {
  // The loop variable has to be a reference: its address is returned, and the address of a copy
  // would dangle as soon as the function ended. A linear scan over 100 rows needs no index and
  // does not rely on the rows being sorted.
  for (const TToolText& t : kTools)
    if (name == t.Name) return &t;
  // An unknown name is an ordinary result, so callers must test for null before they read the row.
  return nullptr;
}

// The captions come untranslated, in the order of the family list. Use them as they are for
// grouping, and pass each through ToolFamily when it is shown.
std::span<const char* const> ToolFamilies() { return kFamilies; }

// Turns the surface's current shape into the prompt for the next action. With "bezier1", for
// instance, the scan passes the "bezier" row, which differs in length, stops at "bezier1" and
// returns the translation of "drag the first control point".
QString NextClickHint(std::string_view shape) {
  // The first match wins, so a second row with the same shape would never be reached.
  for (const TStageHint& s : kStages)
    if (shape == s.Shape) return QCoreApplication::translate("Tools", s.Hint);
  // Tools without a row, such as "line" or "freehand", end here with a null string, which
  // isEmpty() also reports as empty. A caller can take that as having no hint to show.
  return QString();
}

// Entries correspond by index to the effects table, and the same index goes to EffectDescription.
std::span<const TEffectText> EffectTexts() { return kEffects; }

// Translates at the moment of the call, so a translator installed later affects later calls, while
// strings already fetched keep their old language. With no matching translation, translate returns
// the English text. It reads the source text as UTF-8, which matters for titles such as "Bézier
// curve" and "Mirror ↕": the literals must reach it in that encoding.
QString ToolTitle(const TToolText& t) { return QCoreApplication::translate("Tools", t.Title); }
// Uses the same context as the title, so a title and a description with identical wording would
// share one translation.
QString ToolDescription(const TToolText& t) { return QCoreApplication::translate("Tools", t.Description); }
// Expects one of the captions from ToolFamilies(). Text that has no translation in the "Tools"
// context comes back unchanged.
QString ToolFamily(const char* family) { return QCoreApplication::translate("Tools", family); }
// Takes the position in the effects table instead of a caption, because some captions occur twice.
QString EffectDescription(int index) {
  // Valid indexes run from 0 to 54. A negative index, such as -1 for no selection, and 55 or more
  // give a null string instead of a read outside the array. The cast keeps the comparison between
  // two signed ints, as std::size returns an unsigned value.
  if (index < 0 || index >= static_cast<int>(std::size(kEffects))) return QString();
  // The context must be "Effects", the one named in the E macro; with "Tools" the lookup would
  // miss and the English text would show.
  return QCoreApplication::translate("Effects", kEffects[index].Description);
}

}  // namespace vorbel
