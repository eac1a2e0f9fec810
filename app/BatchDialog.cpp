/*
 * Collects the choices for a batch in a dialog, turns them into the argument list of a separate
 * vorbel-script process, and shows that process's progress. Start checks the choices and launches
 * the process; from then on control comes back through the process's signals, which feed
 * ReadProgress and Finished. The text the process writes to standard error is the one source for
 * the bar, the time left and the summary. The total, the finished count, the unfinished line and
 * the clock are reset for each run, and the clock starts just before the process does.
 */
#include "app/BatchDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPointer>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vorbel {

namespace {

QString Clock(double seconds) {
  const qint64 s = static_cast<qint64>(seconds + 0.5);
  return s >= 3600
             ? QString("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'))
             : QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

// The layout makes the new widget the parent of both controls, whatever parent they were created
// with. Without margins, the pair lines up with the form's single fields.
QWidget* Row(QWidget* parent, QLineEdit* edit, QPushButton* button) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(edit);
  l->addWidget(button);
  return w;
}

}  // namespace

TBatchDialog::TBatchDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Batch");
  // An absolute path beside the running program, so the search path has no say in which runner is
  // started.
  Runner = QDir(QCoreApplication::applicationDirPath()).filePath("vorbel-script");
  ScriptPath = new QLineEdit(this);
  auto* browseScript = new QPushButton("Browse…", this);
  connect(browseScript, &QPushButton::clicked, this, [this] {
    const QString p = QFileDialog::getOpenFileName(this, "Script", ScriptPath->text(), "Vorbel scripts (*.vs)");
    if (!p.isEmpty()) ScriptPath->setText(p);
  });
  Files = new QListWidget(this);
  Files->setMinimumHeight(80);
  auto* addFiles = new QPushButton("Add Pictures…", this);
  connect(addFiles, &QPushButton::clicked, this, [this] {
    // A cancelled file dialog returns an empty list, so nothing is added. New choices are appended
    // to the earlier ones, and a picture chosen twice is listed twice.
    for (const QString& p : QFileDialog::getOpenFileNames(
             this, "Pictures", QString(), "Pictures (*.bmp *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif)"))
      Files->addItem(p);
  });
  auto* clearFiles = new QPushButton("Clear", this);
  connect(clearFiles, &QPushButton::clicked, Files, &QListWidget::clear);
  Folder = new QLineEdit(this);
  auto* browseFolder = new QPushButton("Browse…", this);
  connect(browseFolder, &QPushButton::clicked, this, [this] {
    const QString p = QFileDialog::getExistingDirectory(this, "Folder of pictures", Folder->text());
    if (!p.isEmpty()) Folder->setText(p);
  });
  Pattern = new QLineEdit("*.jpg", this);
  OutDir = new QLineEdit(this);
  auto* browseOut = new QPushButton("Browse…", this);
  connect(browseOut, &QPushButton::clicked, this, [this] {
    const QString p = QFileDialog::getExistingDirectory(this, "Output folder", OutDir->text());
    if (!p.isEmpty()) OutDir->setText(p);
  });
  Format = new QComboBox(this);
  Format->addItem("As the input", QString());
  // The item's data is the lower-case name that Start passes after --format. "As the input"
  // carries an empty string instead, which makes Start leave the option out.
  for (const char* f : {"PNG", "JPEG", "WebP", "BMP", "TIFF"}) Format->addItem(f, QString(f).toLower());
  Quality = new QSpinBox(this);
  Quality->setRange(1, 100);
  Quality->setValue(90);
  Name = new QLineEdit("{name}", this);
  Name->setToolTip("{name}: the picture's name without its extension; {n}: its number in the list");
  Absolute = new QCheckBox("Keep coordinates as recorded on pictures of another size", this);
  KeepMetadata = new QCheckBox("Keep metadata", this);
  KeepMetadata->setToolTip("The EXIF, XMP and IPTC of each picture go into its output, as Save keeps them");
  KeepMetadata->setChecked(true);
  Replace = new QCheckBox("Replace the originals (when the output folder is the pictures' folder)", this);
  RunButton = new QPushButton("Run", this);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setEnabled(false);
  auto* close = new QPushButton("Close", this);
  connect(RunButton, &QPushButton::clicked, this, [this] { Start(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelRun(); });
  // Reject only hides the dialog: a running batch goes on, and its progress is still there when
  // the dialog is shown again.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  Progress = new QProgressBar(this);
  Progress->setFormat("%v / %m");
  Current = new QLabel(this);
  Summary = new QPlainTextEdit(this);
  Summary->setReadOnly(true);
  Summary->setMinimumHeight(90);

  auto* form = new QFormLayout;
  form->addRow("Script:", Row(this, ScriptPath, browseScript));
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addWidget(addFiles);
  fileButtons->addWidget(clearFiles);
  fileButtons->addStretch();
  auto* fileBox = new QVBoxLayout;
  fileBox->addWidget(Files);
  fileBox->addLayout(fileButtons);
  form->addRow("Pictures:", fileBox);
  form->addRow("or the folder:", Row(this, Folder, browseFolder));
  form->addRow("with the pattern:", Pattern);
  form->addRow("Output folder:", Row(this, OutDir, browseOut));
  form->addRow("Format:", Format);
  form->addRow("Quality:", Quality);
  form->addRow("Names:", Name);
  form->addRow("", KeepMetadata);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(RunButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(close);
  // The choices scroll when the screen is short (a large scale factor); the buttons stay.
  auto* area = new QScrollArea(this);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(area);
  auto* layout = new QVBoxLayout(inner);
  area->setWidget(inner);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(area);
  outer->addLayout(buttons);
  layout->addLayout(form);
  layout->addWidget(Absolute);
  layout->addWidget(Replace);
  layout->addWidget(Progress);
  layout->addWidget(Current);
  layout->addWidget(Summary);
  // Wide enough for the choices, as tall as they are or the screen allows.
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the horizontal bar switched off, a vertical bar would cover part of the choices with no
  // way to scroll to it, so its width is added to the minimum.
  const int bar = area->verticalScrollBar()->sizeHint().width();
  area->setMinimumWidth(inner->sizeHint().width() + bar);
  const QSize screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry().size();
  // Capped at nine tenths of the usable screen: on 1920 x 1080 the dialog opens at 1728 x 972 at
  // most.
  resize(QSize(inner->sizeHint().width() + bar + 24, inner->sizeHint().height() + 80).boundedTo(screen * 0.9));
  ConfirmReplace = [this] {
    return QMessageBox::question(this, "Batch", "The outputs will replace the original pictures. Go on?") ==
           QMessageBox::Yes;
  };
}

// Asks the runner to end and waits up to 30 seconds, because QProcess kills a process that still
// runs when it is destroyed. Finished may be called during the wait; the widgets it touches still
// exist, since child objects are deleted only after this body.
TBatchDialog::~TBatchDialog() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->terminate();
    process_->waitForFinished(30000);
  }
}

// Pictures listed one by one win: the folder counts only while that list is empty. Patterns are
// separated by semicolons, so "*.jpg;*.png" takes both kinds, and an empty pattern takes every
// file. The sort compares text, which puts "10.jpg" before "2.jpg".
QStringList TBatchDialog::Inputs() const {
  QStringList list;
  for (int i = 0; i < Files->count(); ++i) list << Files->item(i)->text();
  if (list.isEmpty() && !Folder->text().isEmpty()) {
    const QDir dir(Folder->text());
    const QStringList patterns = Pattern->text().split(QChar(';'), Qt::SkipEmptyParts);
    for (const QString& n : dir.entryList(patterns.isEmpty() ? QStringList{"*"} : patterns, QDir::Files))
      list << dir.filePath(n);
  }
  list.sort();
  return list;
}

// A process that is still starting counts as running too, so a second Start is refused from the
// first moment.
bool TBatchDialog::Running() const { return process_ && process_->state() != QProcess::NotRunning; }

bool TBatchDialog::Start() {
  if (Running()) return false;
  Summary->clear();
  const QStringList inputs = Inputs();
  QString problem;
  if (ScriptPath->text().isEmpty()) problem = "Choose a script.";
  else if (inputs.isEmpty()) problem = "Choose the pictures: files, or a folder with a pattern.";
  else if (OutDir->text().isEmpty()) problem = "Choose an output folder.";
  if (!problem.isEmpty()) {
    Summary->setPlainText(problem);
    return false;
  }
  // The arguments go to the process as a list, without a shell, so paths with spaces need no
  // quoting. The script comes last, after all options.
  QStringList args{"--each"};
  args << inputs << "--out-dir" << OutDir->text() << "--quality" << QString::number(Quality->value()) << "--name"
       << Name->text();
  if (!Format->currentData().toString().isEmpty()) args << "--format" << Format->currentData().toString();
  if (Absolute->isChecked()) args << "--absolute";
  if (!KeepMetadata->isChecked()) args << "--strip";
  // An input is written over only when the output folder is its own and that was confirmed.
  bool ownFolder = false;
  // Canonical paths resolve links, so an output folder that is a link to the pictures' folder is
  // recognised. The result is empty for a folder that does not exist yet, which therefore cannot
  // hold an input. One picture from the output folder is enough to set the flag.
  const QString out = QFileInfo(OutDir->text()).canonicalFilePath();
  for (const QString& in : inputs) ownFolder = ownFolder || (!out.isEmpty() && QFileInfo(in).canonicalPath() == out);
  if (ownFolder && !Replace->isChecked()) {
    Summary->setPlainText("The output folder holds the pictures: check \"Replace the originals\" to write over them.");
    return false;
  }
  if (ownFolder) {
    if (!ConfirmReplace()) return false;
    args << "--overwrite";
  }
  args << ScriptPath->text();
  total_ = static_cast<int>(inputs.size());
  done_ = 0;
  pending_.clear();
  Progress->setRange(0, total_);
  Progress->setValue(0);
  Current->setText(QString("0 / %1").arg(total_));
  // Running() was false above, so the previous process has ended; deleting it also removes its
  // signal connections.
  delete process_;
  process_ = new QProcess(this);
  connect(process_, &QProcess::readyReadStandardError, this, [this] { ReadProgress(); });
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) { Finished(code); });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    // Finished is never signalled for a process that did not start, so the buttons are restored
    // here. Other errors are left alone, since a crash is followed by the finished signal.
    if (e == QProcess::FailedToStart) {
      Summary->appendPlainText("Cannot start " + Runner + ".");
      RunButton->setEnabled(true);
      CancelButton->setEnabled(false);
      if (OnFinished) OnFinished();
    }
  });
  clock_.start();
  // Set before start(), so that a failure reported from within that call still leaves Run enabled.
  // Start returns true even then; the failure shows up in Summary.
  RunButton->setEnabled(false);
  CancelButton->setEnabled(true);
  process_->start(Runner, args);
  return true;
}

// Returns at once without touching the buttons; they change when the process has really ended and
// Finished runs.
void TBatchDialog::CancelRun() {
  // The batch finishes the pictures in hand and writes no more.
  if (Running()) process_->terminate();
}

// Output arrives in arbitrary pieces, so text is gathered in pending_ and only complete lines are
// taken out. "[3/1" followed by "2] a.png" and a newline is handled once, as one line.
void TBatchDialog::ReadProgress() {
  pending_ += QString::fromUtf8(process_->readAllStandardError());
  for (int nl; (nl = pending_.indexOf('\n')) >= 0;) {
    const QString line = pending_.left(nl);
    pending_.remove(0, nl + 1);
    if (line.startsWith('[')) {
      // "[k/N] output"
      const int slash = line.indexOf('/'), close = line.indexOf(']');
      // For "[3/12] out/a.png" the slash is at 2 and the bracket at 5: the count is 3, and the
      // path starts at 7, past the bracket and the space.
      done_ = line.mid(1, slash - 1).toInt();
      Progress->setValue(done_);
      const double t = clock_.elapsed() / 1000.0;
      // Assumes the remaining pictures take the average time so far: 3 of 12 done after 6 seconds
      // gives 6 / 3 * 9 = 18, shown as "0:18". The test avoids dividing by zero.
      const double left = done_ > 0 ? t / done_ * (total_ - done_) : 0;
      Current->setText(QString("%1 / %2 · %3 · about %4 left")
                           .arg(done_)
                           .arg(total_)
                           .arg(QFileInfo(line.mid(close + 2)).fileName())
                           .arg(Clock(left)));
    } else if (!line.isEmpty()) {
      // A picture that failed, with its reason, or the summary at the end.
      Summary->appendPlainText(line);
    }
  }
}

// Reads what is left in the pipe first, then shows a last line that came without a newline. After
// a non-zero exit code the label keeps its last progress text.
void TBatchDialog::Finished(int exitCode) {
  ReadProgress();
  if (!pending_.isEmpty()) Summary->appendPlainText(pending_);
  pending_.clear();
  Current->setText(exitCode == 0 ? QString("Done: %1 pictures").arg(total_) : Current->text());
  RunButton->setEnabled(true);
  CancelButton->setEnabled(false);
  if (OnFinished) OnFinished();
}

void AddBatchItem(QMainWindow& window, QMenu* file, QAction* before) {
  auto* a = new QAction("Batch…", &window);
  file->insertAction(before, a);
  // Made when first asked for: start-up builds no hidden window.
  QObject::connect(a, &QAction::triggered, &window, [&window] {
    static QPointer<TBatchDialog> dialog;
    // One pointer serves all windows: asking from another window makes a new dialog there, while
    // the earlier one stays with its own parent. The QPointer becomes null when a window takes its
    // dialog down with it, so a deleted dialog is never shown.
    if (!dialog || dialog->parent() != &window) dialog = new TBatchDialog(&window);
    dialog->show();
    dialog->raise();
  });
}

}  // namespace vorbel
