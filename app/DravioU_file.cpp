// The main window's File menu, Edit > Undo / Redo, the title with the file name and the
// modified marker, and the question before unsaved changes are lost.
#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <exception>

#include "app/AppErrors.h"
#include "app/Autosave.h"
#include "app/DravioU.h"
#include "app/BatchDialog.h"
#include "app/Preferences.h"
#include "app/RunScript.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"
#include "surface/history.h"
#include "surface/picture_commands.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {
constexpr const char* kCaption = "TzelDrawImage Demo";
}

void TDravioF::BuildFileMenu() {
  auto action = [this](QMenu* menu, const char* caption, QKeySequence::StandardKey key, auto handler) {
    QAction* a = menu->addAction(caption);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return a;
  };
  File1 = new QMenu("&File", this);
  menuBar()->insertMenu(Edit1 ? Edit1->menuAction() : nullptr, File1);
  // File > New... asks the size and background; the toolbar's New Painting asks nothing.
  NewAction = action(File1, "&New...", QKeySequence::New, &TDravioF::FileNewAsk);
  OpenAction = action(File1, "&Open...", QKeySequence::Open, &TDravioF::FileOpen);
  SaveAction = action(File1, "&Save", QKeySequence::Save, &TDravioF::FileSave);
  SaveAsAction = action(File1, "Save &As...", QKeySequence::SaveAs, &TDravioF::FileSaveAs);
  File1->addSeparator();
  QuitAction = action(File1, "&Quit", QKeySequence::Quit, &QWidget::close);
  RunScript = new TRunScript(*this, Art(), File1, QuitAction);
  AddBatchItem(*this, File1, QuitAction);
  File1->insertSeparator(QuitAction);

  // Undo and Redo head the Edit menu, above its picture commands.
  QAction* first = Edit1->actions().isEmpty() ? nullptr : Edit1->actions().first();
  UndoAction = new QAction("&Undo", this);
  UndoAction->setShortcut(QKeySequence::Undo);
  connect(UndoAction, &QAction::triggered, this, [this] { Guarded([&] { EditUndo(); }); });
  RedoAction = new QAction("&Redo", this);
  RedoAction->setShortcut(QKeySequence::Redo);
  connect(RedoAction, &QAction::triggered, this, [this] { Guarded([&] { EditRedo(); }); });
  Edit1->insertAction(first, UndoAction);
  Edit1->insertAction(first, RedoAction);
  Edit1->insertSeparator(first);

  // The memory the history may hold, in MiB (a setting; 1 GiB unless set).
  art_->History().SetBudget(prefs::HistoryBudgetBytes());
  art_->SetOnHistory([this] { UpdateHistoryState(); });
  UpdateHistoryState();
}

const std::string& TDravioF::FileName() const { return art_->History().FileName(); }

void TDravioF::UpdateHistoryState() {
  const bool modified = art_->Modified();
  const std::string& fileName = FileName();
  if (fileName.empty()) {
    // Exactly the caption until the picture changes.
    setWindowTitle(modified ? QString(kCaption) + "[*]" : QString(kCaption));
  } else {
    setWindowTitle(QFileInfo(QString::fromStdString(fileName)).fileName() + "[*] \u2014 " + kCaption);
  }
  setWindowModified(modified);
  if (Autosave) Autosave->HistoryChanged();
  if (!UndoAction) return;
  const std::string undo = art_->UndoName(), redo = art_->RedoName();
  UndoAction->setEnabled(art_->CanUndo());
  UndoAction->setText(undo.empty() ? QString("&Undo") : "&Undo " + QString::fromStdString(undo));
  RedoAction->setEnabled(art_->CanRedo());
  RedoAction->setText(redo.empty() ? QString("&Redo") : "&Redo " + QString::fromStdString(redo));
}

bool TDravioF::MayDiscardChanges() {
  if (!art_->Modified()) return true;
  QMessageBox box(QMessageBox::Warning, kCaption, "The picture has unsaved changes.",
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName("UnsavedChanges");
  box.setInformativeText("Do you want to save them?");
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save: return FileSave();
    case QMessageBox::Discard:
      if (Autosave) Autosave->Discarded();
      return true;
    default: return false;
  }
}

void TDravioF::FileNew() {
  if (!MayDiscardChanges()) return;
  // One step: undo brings back the document before, with its name and saved state.
  TStepScope step(*art_, "New");
  NewPainting(*art_);
  art_->History().SetFileName("");
  art_->MarkSaved();
}

void TDravioF::FileOpen() {
  // Comes before the file dialog. When that dialog is cancelled, the picture and its name stay as
  // they are.
  if (!MayDiscardChanges()) return;
  std::string path;
  if (!Host().ChooseFile(TFileDialog::OpenPicture, path)) return;
  OpenFile(path);
}

bool TDravioF::SaveTo(const std::string& path) {
  try {
    // JPEG and WebP ask their quality once for a file, starting from the last answer.
    const TPictureKind kind = PictureKindOf(path);
    const bool lossy = kind == TPictureKind::Jpeg || kind == TPictureKind::Webp;
    const QString key = kind == TPictureKind::Webp ? "save/webpQuality" : "save/jpegQuality";
    QSettings settings;
    // JPEG starts at the preference (90) and then the last quality used; the toolbar's and the
    // script's fixed 25 is for saves that ask nothing.
    int quality = kind == TPictureKind::Webp ? settings.value(key, 80).toInt() : prefs::JpegQuality();
    bool lossless = kind == TPictureKind::Webp && settings.value("save/webpLossless", false).toBool();
    if (lossy && path != qualityAskedFor_) {
      if (!Host().ChooseSaveQuality(kind == TPictureKind::Webp, art_->Picture(), quality, lossless)) return false;
      if (kind == TPictureKind::Webp) settings.setValue(key, quality);
      else prefs::SetJpegQuality(quality);
      if (kind == TPictureKind::Webp) settings.setValue("save/webpLossless", lossless);
    }
    if (!SavePictureFile(*art_, path, quality, lossless, prefs::KeepMetadata())) {
      Host().ShowMessage(UnsupportedPictureMessage(path, true));
      return false;
    }
  } catch (const ECancelled&) {
    return false;  // cancelled before the file was written: it is as it was
  } catch (const std::bad_alloc&) {
    Host().ShowError("Not enough memory for this operation.");
    return false;
  } catch (const std::exception& e) {
    Host().ShowError(e.what());
    return false;
  }
  art_->History().SetFileName(path);
  qualityAskedFor_ = PictureKindOf(path) == TPictureKind::Jpeg || PictureKindOf(path) == TPictureKind::Webp ? path : "";
  art_->MarkSaved();
  AddRecentFile(path);
  return true;
}

bool TDravioF::FileSave() { return FileName().empty() ? FileSaveAs() : SaveTo(FileName()); }

bool TDravioF::FileSaveAs() {
  std::string path = FileName();  // the dialog starts at the picture's own file
  if (!Host().ChooseFile(TFileDialog::SavePicture, path)) return false;
  return SaveTo(path);
}

namespace {
// Steps that put another picture in the window: undone or redone, the picture they bring is shown
// as one just opened (fitted when larger than the view, centred), not at the other's zoom.
bool BringsAnotherPicture(const std::string& step) {
  return step == "Open" || step == "New" || step == "New Picture" || step == "Paste as New Picture";
}
}  // namespace

void TDravioF::EditUndo() {
  if (!art_->CanUndo()) return;
  const bool another = BringsAnotherPicture(art_->UndoName());
  art_->Undo();
  if (another) ShowNewPicture();
}
void TDravioF::EditRedo() {
  if (!art_->CanRedo()) return;
  const bool another = BringsAnotherPicture(art_->RedoName());
  art_->Redo();
  if (another) ShowNewPicture();
}

void TDravioF::closeEvent(QCloseEvent* e) {
  bool go = false;
  Guarded([&] { go = MayDiscardChanges(); });
  if (go) {
    // The next start opens the window where and as large as it was left.
    QSettings().setValue("window/geometry", saveGeometry());
    QSettings().setValue("window/state", saveState());
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace vorbel
