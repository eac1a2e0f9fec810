// Pictures in and out of the main window beside File > Open and Save: the system clipboard
// (Edit > Paste as New Picture, Edit > Copy Picture), picture files dropped on the window,
// File > Open Recent, and the picture named on the command line.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include "app/AppErrors.h"
#include "app/ClipboardPicture.h"
#include "app/DravioU.h"
#include "app/PasteSources.h"
#include "app/QtHost.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/picture_io.h"
#include "surface/history.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// Holds a list of absolute paths, newest first. Adding, clearing and dropping a vanished file all
// write this one key, and the menu is filled from it.
constexpr const char* kRecentKey = "files/recent";

// The first local file among dropped or pasted URLs; empty when there is none.
QString FirstLocalFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return {};
  // Other URLs are passed over, not taken as the end: a web link followed by a local file yields
  // the local file. Further local files are ignored.
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace

// Must run after BuildFileMenu and BuildSelectionAndImage, because it places its entries relative
// to SaveAction and DeleteAction.
void TDravioF::BuildExchange() {
  auto action = [this](const QString& caption, const QKeySequence& key, void (TDravioF::*handler)()) {
    auto* a = new QAction(caption, this);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return a;
  };
  // After the clipboard commands of the Edit menu; Ctrl+C and Ctrl+V stay the selection's.
  PasteAsNewAction = action("Paste as &New Picture", QKeySequence("Ctrl+Shift+V"), &TDravioF::PasteAsNewClick);
  CopyPictureAction = action("Copy &Picture", QKeySequence("Ctrl+Shift+C"), &TDravioF::CopyPictureClick);
  // Finds the entry that follows Delete, so that the two new commands land between them. If Delete
  // is last or absent, before stays null and insertActions appends them at the end.
  QAction* before = nullptr;
  const QList<QAction*> edit = Edit1->actions();
  for (int i = 0; i < edit.size(); ++i)
    if (edit[i] == DeleteAction && i + 1 < edit.size()) before = edit[i + 1];
  Edit1->insertActions(before, {CopyPictureAction, PasteAsNewAction});

  OpenRecent1 = new QMenu("Open &Recent", this);
  File1->insertMenu(SaveAction, OpenRecent1);
  // Refilled each time it opens, so changes made to the stored list by another running copy show
  // up too.
  connect(OpenRecent1, &QMenu::aboutToShow, this, &TDravioF::FillRecentMenu);
  FillRecentMenu();

  setAcceptDrops(true);
  // Where and how large the window was left (closeEvent keeps it).
  const QByteArray geometry = QSettings().value("window/geometry").toByteArray();
  // Replaces the fixed position and size set in the constructor; on a first start nothing is
  // stored and those stay.
  if (!geometry.isEmpty()) restoreGeometry(geometry);
}

void TDravioF::OpenFile(const std::string& path) {
  LeaveSelectionTool();
  if (!OpenPicture(*art_, path, DropDownColours())) {
    Host().ShowMessage(UnsupportedPictureMessage(path));
    return;
  }
  qualityAskedFor_.clear();
  AddRecentFile(path);
  ShowNewPicture();
}

void TDravioF::OpenFromCommandLine(const std::string& path) {
  Guarded([&] { OpenFile(path); });
}

void TDravioF::PasteAsNewClick() {
  // A picture file copied in a file manager opens as if dropped.
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (const QString file = ClipboardPictureFile(mime); !file.isEmpty()) {
    if (MayDiscardChanges()) OpenFile(file.toStdString());
    return;
  }
  TBitmap pasted;
  if (!DecodeClipboardPicture(mime, pasted)) {
    QImage img = QApplication::clipboard()->image();
    if (img.isNull() || img.width() <= 0 || img.height() <= 0) {
      Host().ShowMessage("The clipboard holds no picture.");
      return;
    }
    ImageToPicture(img, pasted);
  }
  if (!MayDiscardChanges()) return;
  LeaveSelectionTool();
  SelectNone(*art_);
  {
    TStepScope step(*art_, "Paste as New Picture");
    art_->SetAutoSize(true);
    art_->Picture().Assign(std::move(pasted));
    art_->History().SetMetadata(nullptr);
    art_->NotifyChanges();
    art_->History().SetFileName("");  // a new document, not saved yet
  }
  qualityAskedFor_.clear();
  UpdateHistoryState();
  ShowNewPicture();
}

void TDravioF::CopyPictureClick() { QApplication::clipboard()->setMimeData(new TPictureMimeData(art_->Picture())); }

QStringList TDravioF::RecentFiles() { return QSettings().value(kRecentKey).toStringList(); }

void TDravioF::AddRecentFile(const std::string& path) {
  // Made absolute so that a relative and a full spelling of one path give a single entry. Removing
  // before prepending moves a known file to the top: opening b from the list a, b, c gives b, a,
  // c.
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  QStringList list = RecentFiles();
  list.removeAll(file);
  list.prepend(file);
  while (list.size() > MaxRecentFiles) list.removeLast();
  QSettings().setValue(kRecentKey, list);
  FillRecentMenu();
}

void TDravioF::FillRecentMenu() {
  OpenRecent1->clear();
  const QStringList list = RecentFiles();
  for (int i = 0; i < list.size(); ++i) {
    const QString& file = list[i];
    // "&1 photo.png", the folder in the tip; the tenth is numbered 1&0.
    const QString number = i < 9 ? QString("&%1").arg(i + 1) : QString("1&0");
    // A single & in a menu text marks the shortcut letter, so those in the file name are doubled:
    // "R&D.png" as the first entry becomes "&1 R&&D.png".
    QAction* a = OpenRecent1->addAction(number + " " + QFileInfo(file).fileName().replace("&", "&&"));
    a->setToolTip(file);
    a->setStatusTip(file);
    a->setData(file);
    connect(a, &QAction::triggered, this, [this, file] { Guarded([&] { OpenRecent(file); }); });
  }
  if (list.isEmpty()) OpenRecent1->addAction("(none)")->setEnabled(false);
  OpenRecent1->addSeparator();
  QAction* clear = OpenRecent1->addAction("&Clear List");
  clear->setEnabled(!list.isEmpty());
  connect(clear, &QAction::triggered, this, [this] {
    QSettings().remove(kRecentKey);
    FillRecentMenu();
  });
}

void TDravioF::OpenRecent(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    QStringList list = RecentFiles();
    list.removeAll(path);
    QSettings().setValue(kRecentKey, list);
    FillRecentMenu();
    Host().ShowMessage(path.toStdString() + " no longer exists; it is removed from the recent pictures.");
    return;
  }
  // Asked only once the file is known to exist, so a vanished entry does not cost the user a
  // decision about unsaved changes.
  if (!MayDiscardChanges()) return;
  OpenFile(path.toStdString());
}

void TDravioF::dragEnterEvent(QDragEnterEvent* e) {
  // Qt delivers a drop only where the drag was accepted, so a drag without a local file never
  // reaches dropEvent.
  if (!FirstLocalFile(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TDravioF::dropEvent(QDropEvent* e) {
  const QString file = FirstLocalFile(e->mimeData());
  if (file.isEmpty()) return;
  e->acceptProposedAction();
  // Brings the window forward before the question or an error box can open.
  activateWindow();
  // Qt calls this event handler directly, not through a guarded action, and exceptions must not
  // travel through Qt's event loop.
  Guarded([&] {
    if (MayDiscardChanges()) OpenFile(file.toStdString());
  });
}

}  // namespace vorbel
