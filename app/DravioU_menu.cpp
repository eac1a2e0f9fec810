// The main window's Edit menu.
#include <QMenu>
#include <QMenuBar>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "app/RecordScript.h"

#include <QScrollArea>

#include "app/SurfaceView.h"
#include "controls/zelDrawText.h"
#include "surface/zelDrawImage.h"
#include "surface/edit_commands.h"

namespace vorbel {

// Must run before BuildSelectionAndImage(), which looks for the "Anti Alias" entry in Edit1 and
// inserts the Image menu before Gadgets1. It also creates the text overlay that the view code
// later zooms and places.
void TDravioF::BuildMenu() {
  // Connects a menu entry to a member function and runs it inside Guarded(), as the Image menu's
  // helper does.
  auto item = [this](QMenu* menu, const char* caption, void (TDravioF::*handler)()) {
    QAction* a = menu->addAction(caption);
    connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  Edit1 = menuBar()->addMenu("&Edit");
  item(Edit1, "Anti Alias", &TDravioF::AntiAlias1Click);
  QMenu* flip = Edit1->addMenu("Flip");
  item(flip, "Right", &TDravioF::FlipRightClick);
  item(flip, "Down", &TDravioF::FlipDownClick);
  item(Edit1, "Grayscale", &TDravioF::Grayscale1Click);
  QMenu* mirror = Edit1->addMenu("Mirror");
  item(mirror, "Right", &TDravioF::MirrorRightClick);
  item(mirror, "Down", &TDravioF::MirrorDownClick);
  QMenu* shadow = Edit1->addMenu("Shadow");
  item(shadow, "DownLeft", &TDravioF::Downleft1Click);
  item(shadow, "DownRight", &TDravioF::Downright1Click);
  item(shadow, "UpLeft", &TDravioF::UpLeft1Click);
  item(shadow, "UpRight", &TDravioF::UpRight1Click);
  item(Edit1, "Trace", &TDravioF::Trace1Click);
  item(Edit1, "TurnRight", &TDravioF::TurnRightClick);

  Gadgets1 = menuBar()->addMenu("&Tools");
  Text = Gadgets1->addAction("&Text");
  Text->setCheckable(true);
  // Qt flips the check mark before this runs, but TextClick() sets it again from the overlay's
  // real state. That setChecked() call does not emit triggered, so there is no loop.
  connect(Text, &QAction::triggered, this, [this] { Guarded([&] { TextClick(); }); });
  RecordScript = new TRecordScript(*this, Art(), Gadgets1);

  // The overlay lies over the picture, in the view: it scrolls and zooms with the picture, and
  // its box (in picture pixels) is where "Paint" stamps it.
  zelDrawText1 = new TzelDrawText(ArtView());
  zelDrawText1->setGeometry(144, 288, 113, 89);
  zelDrawText1->SetCaption("zelDrawText1");
  TFont f;
  f.SetName("Marguerita LET");
  f.SetHeight(-27);
  f.SetStyle(TFontStyles{true, false, false, false});
  zelDrawText1->SetFont(f);
  zelDrawText1->SetCaptionAngle(30);
  zelDrawText1->SetOutlined(false);
  zelDrawText1->setToolTip("Drag to move\nDrag lower-right to size\nCtrl+drag to rotate text\nRight-click menu");
  zelDrawText1->onPaintReQuest = [this](TzelDrawText& s) { Guarded([&] { zelDrawText1PaintReQuest(s); }); };
  // The explicit hide makes isHidden() true from the start, so the first TextClick() places and
  // shows the overlay.
  zelDrawText1->hide();
}

void TDravioF::TextClick() {
  // Placement happens only on the way from hidden to shown, so the overlay appears within the part
  // of the picture now in view. Hiding it leaves its box alone.
  if (zelDrawText1->isHidden()) PlaceTextOverlay();
  // isHidden() reports the overlay's own state, whereas isVisible() would also be false while a
  // parent window is not shown.
  zelDrawText1->setHidden(!zelDrawText1->isHidden());
  if (!zelDrawText1->isHidden()) zelDrawText1->raise();
  Text->setChecked(!zelDrawText1->isHidden());
}

void TDravioF::zelDrawText1PaintReQuest(TzelDrawText& Sender) {
  // Box() is in picture pixels, so the stamp lands in the same place at every zoom; the widget's
  // geometry would not do here.
  const QRect box = Sender.Box();
  StampText(Art(), box.x(), box.y(), box.width(), box.height(), Sender.Look());
}

void TDravioF::AntiAlias1Click() { RunEditCommand(Art(), TEditCommand::AntiAlias); }
void TDravioF::Grayscale1Click() { RunEditCommand(Art(), TEditCommand::GrayScale); }
// The Edit menu's flips go through RunEditCommand(), while the Image menu's flips call
// FlipPicture(), so a change to one path does not reach the other.
void TDravioF::FlipRightClick() { RunEditCommand(Art(), TEditCommand::FlipRight); }
void TDravioF::FlipDownClick() { RunEditCommand(Art(), TEditCommand::FlipDown); }
void TDravioF::MirrorRightClick() { RunEditCommand(Art(), TEditCommand::MirrorRight); }
void TDravioF::MirrorDownClick() { RunEditCommand(Art(), TEditCommand::MirrorDown); }
void TDravioF::Downleft1Click() { RunEditCommand(Art(), TEditCommand::ShadowDownLeft); }
void TDravioF::Downright1Click() { RunEditCommand(Art(), TEditCommand::ShadowDownRight); }
void TDravioF::UpLeft1Click() { RunEditCommand(Art(), TEditCommand::ShadowUpLeft); }
void TDravioF::UpRight1Click() { RunEditCommand(Art(), TEditCommand::ShadowUpRight); }
void TDravioF::Trace1Click() { RunEditCommand(Art(), TEditCommand::Trace); }
void TDravioF::TurnRightClick() { RunEditCommand(Art(), TEditCommand::TurnRight); }

}  // namespace vorbel
