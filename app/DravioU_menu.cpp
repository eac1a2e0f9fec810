// The main window's Edit menu.
#include <QMenu>
#include <QMenuBar>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "surface/edit_commands.h"

namespace vorbel {

void TDravioF::BuildMenu() {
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
}

void TDravioF::AntiAlias1Click() { RunEditCommand(Art(), TEditCommand::AntiAlias); }
void TDravioF::Grayscale1Click() { RunEditCommand(Art(), TEditCommand::GrayScale); }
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
