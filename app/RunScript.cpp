/*
 * Asks for a script file, reads it and runs it on the picture, then shows what came of it. The
 * menu action passes copies of the last answers to Ask and keeps them when it returns true. Run
 * reads the text, notes the run in a recording under way, executes the script and reports either
 * why it was malformed or its collected messages.
 */
#include "app/RunScript.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <sstream>

#include "app/AppErrors.h"
#include "cli/batch.h"
#include "cli/runner.h"
#include "platform/host.h"
#include "surface/recorder.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// The script and the check box, with the last answers filled in.
bool AskScript(QWidget* parent, QString& path, bool& absolute) {
  // Both references are input and output: they fill the dialog at the start and are written only
  // when the answer is accepted.
  QDialog d(parent);
  d.setWindowTitle("Run Script");
  auto* edit = new QLineEdit(path, &d);
  edit->setMinimumWidth(320);
  auto* browse = new QPushButton("Browse…", &d);
  // Capturing locals by reference works because exec below keeps this function running for as long
  // as the button can be clicked.
  QObject::connect(browse, &QPushButton::clicked, &d, [&] {
    const QString chosen = QFileDialog::getOpenFileName(&d, "Run Script", edit->text(), "Vorbel scripts (*.vs)");
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  auto* keep = new QCheckBox("Keep coordinates as recorded on a picture of another size", &d);
  keep->setChecked(absolute);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  buttons->button(QDialogButtonBox::Ok)->setText("Run");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(browse);
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(new QLabel("Script:", &d));
  layout->addLayout(row);
  layout->addWidget(keep);
  layout->addWidget(buttons);
  // Run with an empty path counts as a cancel.
  if (d.exec() != QDialog::Accepted || edit->text().isEmpty()) return false;
  path = edit->text();
  absolute = keep->isChecked();
  return true;
}

}  // namespace

TRunScript::TRunScript(QMainWindow& window, TzelDrawImage& art, QMenu* file, QAction* before)
    : QObject(&window), window_(window), art_(art) {
  Action = new QAction("Run Script…", this);
  file->insertAction(before, Action);
  Ask = [this](QString& path, bool& absolute) { return AskScript(&window_, path, absolute); };
  connect(Action, &QAction::triggered, this, [this] {
    // Copies, so that a cancelled question leaves the remembered answers alone.
    QString path = lastPath_;
    bool absolute = lastAbsolute_;
    if (!Ask(path, absolute)) return;
    // Stored before the run, so a script that turns out unreadable or malformed is offered again
    // next time.
    lastPath_ = path;
    lastAbsolute_ = absolute;
    Guarded([&] { Run(path, absolute); });
  });
}

void TRunScript::Run(const QString& path, bool absolute) {
  std::string text;
  std::ostringstream why;
  if (!script::ReadScriptText(path.toStdString(), text, why)) {
    Host().ShowMessage("Cannot read the script " + path.toStdString() + ".");
    return;
  }
  // Only the last suffix goes: "a.b.vs" gives the name "a.b".
  const std::string name = QFileInfo(path).completeBaseName().toStdString();
  {
    // What the script did is one step the recording has no line for.
    TRecordScope rec(art_);
    if (rec) rec->Unrecorded("Run Script " + QFileInfo(path).fileName().toStdString());
  }
  const script::TSurfaceRun r = script::RunScriptOnSurface(art_, text, name, absolute, Host());
  if (!r.Malformed.empty()) {
    Host().ShowMessage(QFileInfo(path).fileName().toStdString() + " cannot run: " + r.Malformed);
    return;
  }
  if (r.Shown.empty()) return;
  std::string all;
  // The separator goes in front of every message but the first, so "one" and "two" join without a
  // stray line break at either end.
  for (const std::string& s : r.Shown) all += (all.empty() ? "" : "\n") + s;
  Host().ShowMessage(all);
}

}  // namespace vorbel
