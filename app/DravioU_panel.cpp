// The main window's side panel (airbrush and shape sliders) and the toolbar's colour drop-down.
#include <QGroupBox>
#include <QLabel>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "surface/kwAirBrush.h"
#include "controls/zelColorListBox.h"
#include "controls/zelTracker.h"
#include "platform/canvas.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

// Gathers the shared look and the caller's numbers in one property set, then applies them with a
// single Load. tw and th size the thumb; x and y are relative to parent.
TzelTracker* TDravioF::Slider(QWidget* parent, int x, int y, int w, int h, int min, int max, int value, int tw, int th,
                              void (TDravioF::*handler)(QObject*, int)) {
  auto* t = new TzelTracker(parent);
  TzelTrackerProps p;
  p.Left = x;
  p.Top = y;
  p.Width = w;
  p.Height = h;
  p.Minimum = min;
  p.Maximum = max;
  p.Value = value;
  p.Orientation = ztbHorizontal;
  p.BackColor = clSilver;
  p.BackBorder = false;
  p.TrackColor = clGray;
  p.TrackBorder = true;
  p.TumbColor = clSilver;
  p.TumbBorder = false;
  p.TumbWidth = tw;
  p.TumbHeight = th;
  p.TrackHeight = 6;
  p.ShowCaption = true;
  p.CaptionColor = clBlack;
  p.CaptionBold = false;
  // Set before Load, so it goes over with the other properties. The handler pointer is copied
  // because the callback outlives this call.
  p.onChangedValue = [this, handler](QObject* sender, int v) { Guarded([&] { (this->*handler)(sender, v); }); };
  t->Load(p);
  return t;
}

// Panel1 and Panel2 must exist already, as they become the parents here.
void TDravioF::BuildSidePanel() {
  auto label = [](QWidget* parent, const char* text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    return l;
  };
  GroupBox1 = new QGroupBox("Airbrush", Panel2);
  GroupBox1->setGeometry(12, 16, 221, 89);
  Label5 = label(GroupBox1, "Intensity", 8, 24);
  // Read as x 64, y 16, 137 by 25 pixels, range 1 to 100, start 12, thumb 16 by 20. The position
  // counts from GroupBox1, itself at (12, 16), so in Panel2 the slider sits at (76, 32).
  zelTracker1 = Slider(GroupBox1, 64, 16, 137, 25, 1, 100, 12, 16, 20, &TDravioF::zelTracker1ChangedValue);
  Label6 = label(GroupBox1, "size", 8, 48);
  zelTracker2 = Slider(GroupBox1, 64, 48, 137, 25, 5, 100, 30, 16, 20, &TDravioF::zelTracker2ChangedValue);
  Label2 = label(Panel2, "starpoints", 11, 112);
  // Sliders placed straight on Panel2 use its coordinates and a wider, lower thumb, 20 by 16. This
  // one starts at its minimum, 3. Keep each start value between its min and max.
  zelTracker3 = Slider(Panel2, 88, 112, 137, 24, 3, 13, 3, 20, 16, &TDravioF::zelTracker3ChangedValue);
  Label7 = label(Panel2, "stars", 11, 136);
  zelTracker4 = Slider(Panel2, 88, 136, 137, 24, 1, 13, 1, 20, 16, &TDravioF::zelTracker4ChangedValue);
  Label8 = label(Panel2, "blocks", 11, 160);
  zelTracker5 = Slider(Panel2, 88, 160, 137, 24, 4, 65, 4, 20, 16, &TDravioF::zelTracker5ChangedValue);
  Label9 = label(Panel2, "spirals", 11, 184);
  zelTracker6 = Slider(Panel2, 88, 184, 137, 24, 1, 9, 1, 20, 16, &TDravioF::zelTracker6ChangedValue);

  zelColorDropDown1 = new TzelColorDropDown(Panel1);
  // Ends at x 535 (512 + 23). BuildView's toolbar scroller measures Panel1's children, so this one
  // alone keeps the row at least 543 pixels wide, with the 8 pixel margin.
  zelColorDropDown1->setGeometry(512, 8, 23, 22);
  zelColorDropDown1->setToolTip("Left-click ForeColor\nRight-click BackColor\nShift-Click AirBrushColor");
  // The tooltip above describes these three callbacks, so change the text and the wiring together.
  zelColorDropDown1->onForeColor = [this](QObject* s, TColor c) { zelColorDropDown1ForeColor(s, c); };
  zelColorDropDown1->onBackColor = [this](QObject* s, TColor c) { zelColorDropDown1BackColor(s, c); };
  zelColorDropDown1->onAirBrushColor = [this](QObject* s, TColor c) { zelColorDropDown1AirBrushColor(s, c); };
}

// The sender goes unused because each slider has its own handler. The first two set the airbrush
// object; the other four set shape values on the surface itself.
void TDravioF::zelTracker1ChangedValue(QObject*, int NewValue) { Art().FAirBrush->SetIntensity(NewValue); }
void TDravioF::zelTracker2ChangedValue(QObject*, int NewValue) { Art().FAirBrush->SetSize(NewValue); }
void TDravioF::zelTracker3ChangedValue(QObject*, int NewValue) { Art().SetStarPoints(NewValue); }
void TDravioF::zelTracker4ChangedValue(QObject*, int NewValue) { Art().SetStars(NewValue); }
void TDravioF::zelTracker5ChangedValue(QObject*, int NewValue) { Art().SetBlocks(NewValue); }
void TDravioF::zelTracker6ChangedValue(QObject*, int NewValue) { Art().SetSpirals(NewValue); }

// Changes only the canvas pen. The airbrush keeps a separate colour, set by its own handler below.
void TDravioF::zelColorDropDown1ForeColor(QObject*, TColor AColor) { Art().Canvas().Pen().SetColor(AColor); }
// A clear brush becomes solid: closed shapes are filled from then on.
void TDravioF::zelColorDropDown1BackColor(QObject*, TColor AColor) { Art().Canvas().Brush().SetColor(AColor); }
void TDravioF::zelColorDropDown1AirBrushColor(QObject*, TColor AColor) { Art().FAirBrush->SetColor(AColor); }

// Reads the colours from the drop-down, not from the canvas pen and brush. ShowForScreenshot
// passes them to OpenPicture. The order is foreground, then background.
TOpenColours TDravioF::DropDownColours() const {
  return TOpenColours{zelColorDropDown1->ForeColor(), zelColorDropDown1->BackColor()};
}

}  // namespace vorbel
