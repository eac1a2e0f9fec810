/*
 * Turns one menu item into a switch between idle and recording, with rec_ as the whole state: null
 * means idle. The first Toggle creates the recorder, which reports its steps back through OnStep
 * to the label. The second asks for a file, writes the text there and only then drops the
 * recorder.
 */
#include "app/RecordScript.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMetaObject>
#include <QStatusBar>
#include <exception>

#include "platform/host.h"
#include "platform/picture_io.h"
#include "surface/recorder.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

TRecordScript::TRecordScript(QMainWindow& window, TzelDrawImage& art, QMenu* tools)
    : QObject(&window), window_(window), art_(art) {
  tools->addSeparator();
  Action = tools->addAction("Record Script");
  connect(Action, &QAction::triggered, this, [this] { Toggle(); });
  Status = new QLabel(&window);
  Status->setStyleSheet("color: red");
  Status->hide();
  window.statusBar()->addPermanentWidget(Status);
  ChooseFile = [this] {
    return QFileDialog::getSaveFileName(&window_, "Save Recording", QString(), "Vorbel scripts (*.vs)");
  };
}

TRecordScript::~TRecordScript() = default;

std::string TRecordScript::Text() const { return rec_ ? rec_->Text() : std::string(); }

void TRecordScript::ShowSteps() {
  // A queued call can arrive after the recording has stopped, when rec_ is already null.
  if (!rec_) return;
  const int n = rec_->Steps();
  Status->setText(QString("Recording · %1 step%2").arg(n).arg(n == 1 ? "" : "s"));
}

void TRecordScript::Toggle() {
  if (!rec_) {
    rec_ = std::make_unique<TScriptRecorder>(art_);
    // Previews may be made off the window's thread: the label follows on it.
    rec_->OnStep = [this] {
      QMetaObject::invokeMethod(
          this, [this] { ShowSteps(); }, Qt::QueuedConnection);
    };
    Action->setText("Stop Recording…");
    // Called directly so that the label has its text before the first step is reported.
    ShowSteps();
    Status->show();
    return;
  }
  for (;;) {
    QString path = ChooseFile();
    if (path.isEmpty()) return;  // cancelled: still recording
    // A name typed as "draw" becomes draw.vs, while draw.txt keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty()) path += ".vs";
    try {
      const std::string text = rec_->Text();
      WriteFileAtomically(path.toStdString(), text.data(), text.size());
      break;
    } catch (const std::exception& e) {
      // The recording is kept; the next question may choose a folder that takes it.
      Host().ShowMessage(std::string(e.what()));
    }
  }
  // Reached only through the break, once the write has returned without an exception.
  rec_.reset();
  Action->setText("Record Script");
  Status->hide();
}

}  // namespace vorbel
