#include "app/QtHost.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QWindow>
#include <QFileInfo>
#include <cstring>

#include "app/Glyphs.h"
#include "app/KeepMetadata.h"
#include "app/SaveQualityDialog.h"
#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/picture_io.h"
#include "toolwindows/BackgroundJob.h"

namespace vorbel {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The preview pane of the picture dialogs: the picture under the cursor, scaled to fit.
class TPicturePreview : public QLabel {
 public:
  TPicturePreview() {
    setFixedSize(180, 180);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
  }
  void ShowFile(const QString& file) {
    setPixmap(QPixmap());
    setText("");
    if (file.isEmpty() || OpenedPictureKind(file.toStdString()) == TPictureKind::Unknown) return;
    try {
      TBitmap b;
      LoadPicture(file.toStdString(), b);
      b.SetPixelFormat(pf24bit);
      QImage img(b.ScanLine(0), b.Width(), b.Height(), b.RowStep(), QImage::Format_BGR888);
      setPixmap(QPixmap::fromImage(img.scaled(size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } catch (...) {
      setText("(no preview)");
    }
  }
};

// Modal dialogs stay above the tool windows that stay on top (effects, preview, backgrounds,
// JPEG): a dialog centred on the main window would otherwise open partly hidden under one of
// them. The flag goes on the native window as the dialog is shown, before it is mapped.
class TDialogsAboveToolWindows : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (w->isWindow() && w->isModal() && w->windowHandle())
        w->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    return false;
  }
};

// The dialog at a file: its folder, its name, and the filter of its format.
void StartAt(QFileDialog& dlg, const QString& file) {
  const QFileInfo info(file);
  if (info.absoluteDir().exists()) dlg.setDirectory(info.absolutePath());
  dlg.selectFile(info.fileName());
  const QString ext = "*." + info.suffix().toLower();
  for (const QString& f : dlg.nameFilters())
    if (!ExtensionOfFilter(f).isEmpty() && (f.contains(ext + " ") || f.contains(ext + ")"))) {
      dlg.selectNameFilter(f);
      break;
    }
}

}  // namespace

// The program's name, as message boxes show it in their title.
const char* const kProgramName = "Vorbel";

void SetUpApplication() {
  LetWritesFailPastFileSizeLimit();
  QApplication::setApplicationName("vorbel");
  QApplication::setWindowIcon(MakeAppIcon());
  static TDialogsAboveToolWindows* dialogs = nullptr;
  if (!dialogs) {
    dialogs = new TDialogsAboveToolWindows;
    dialogs->setParent(qApp);
    qApp->installEventFilter(dialogs);
  }
}

QWidget* TQtHost::DialogParent() const {
  // The window the user is working in: a tool window that stays on top gets its dialogs above
  // it, not hidden behind it. Popups (menus) are not windows to stack a dialog on.
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible() && active->windowType() != Qt::Popup && active->windowType() != Qt::ToolTip)
    return active;
  return main_;
}

TQtHost::TQtHost() { clock_.start(); }

void TQtHost::SetWindows(QWidget* mainWindow, QWidget* pictureView) {
  main_ = mainWindow;
  view_ = pictureView;
}

void TQtHost::ShowMessage(const std::string& text) { QMessageBox::information(DialogParent(), kProgramName, Q(text)); }

bool TQtHost::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  QString answer = QInputDialog::getText(DialogParent(), Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (ok) value = answer.toStdString();
  return ok;
}

void TQtHost::ShowError(const std::string& text) { QMessageBox::critical(DialogParent(), kProgramName, Q(text)); }

bool TQtHost::ClipboardHasBitmap() {
  return QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasImage();
}

bool TQtHost::ClipboardGetBitmap(TBitmap& dest) {
  QImage img = QApplication::clipboard()->image();
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) return false;
  ImageToPicture(img, dest);
  return true;
}

void TQtHost::MoveCursorTo(TPoint p) {
  // Through the view's mapping, so the cursor lands on the pixel at every zoom.
  if (auto* view = qobject_cast<TSurfaceView*>(view_.data()))
    QCursor::setPos(view->mapToGlobal(view->PictureToDevicePoint(p)));
  else if (view_) QCursor::setPos(view_->mapToGlobal(QPoint(p.X, p.Y)));
}

uint32_t TQtHost::GetTickCount() { return static_cast<uint32_t>(clock_.elapsed()); }

void TQtHost::ShowToolWindow(TToolWindow which) {
  if (onShowToolWindow) onShowToolWindow(which);
}

void TQtHost::Compute(const TWork& what, const std::function<void()>& work) {
  TBackgroundJobs::Instance().Compute(what, work);
}

bool TQtHost::MayCancel(const TWork& what) { return TBackgroundJobs::Instance().MayCancel(what); }

QImage PictureToImage(const TBitmap& picture) {
  TBitmap scratch;
  const TBitmap& b = As24Bit(picture, scratch);
  QImage img(b.Width(), b.Height(), QImage::Format_BGR888);
  for (int y = 0; y < b.Height(); ++y) std::memcpy(img.scanLine(y), b.ScanLine(y), static_cast<size_t>(b.Width()) * 3);
  return img;
}

void ImageToPicture(const QImage& image, TBitmap& picture) {
  QImage img = image;
  if (img.hasAlphaChannel()) {
    // Over white, as the picture formats with transparency load.
    QImage flat(img.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, img);
    p.end();
    img = flat;
  }
  img = img.convertToFormat(QImage::Format_BGR888);
  CheckPictureSize(img.width(), img.height());
  TBitmap b;
  AllocateDecoded(b, img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(b.ScanLine(y), img.constScanLine(y), static_cast<size_t>(img.width()) * 3);
  picture.Assign(std::move(b));
}

QStringList PictureNameFilters(bool saving) {
  QStringList f;
  if (!saving) f << "All pictures (*.bmp *.dib *.jpg *.jpeg *.jpe *.jfif *.png *.webp *.tif *.tiff *.gif)";
  f << QStringList{"BMP and JPG Images (*.bmp *jpg)",
                   "BMP Images (*.bmp *.dib)",
                   "JPEG Images (*.jpg *.jpeg *.jpe *.jfif)",
                   "PNG Images (*.png)",
                   "WebP Images (*.webp)",
                   "TIFF Images (*.tif *.tiff)"};
  if (!saving) f << "GIF Images (*.gif)";
  // GIF is only opened; the save list says so.
  if (saving)
    f << "All pictures (GIF is opened only) (*.bmp *.dib *.jpg *.jpeg *.jpe *.jfif *.png *.webp *.tif *.tiff)";
  return f;
}

QString ExtensionOfFilter(const QString& filter) {
  if (filter.startsWith("BMP Images")) return ".bmp";
  if (filter.startsWith("JPEG Images")) return ".jpg";
  if (filter.startsWith("PNG Images")) return ".png";
  if (filter.startsWith("WebP Images")) return ".webp";
  if (filter.startsWith("TIFF Images")) return ".tif";
  return "";
}

QString ExtensionForBareName(const QString& filter, const QString& start) {
  const QString one = ExtensionOfFilter(filter);
  if (!one.isEmpty()) return one;
  const QString own = QFileInfo(start).suffix().toLower();
  // The patterns are in the last parentheses (the name may hold some of its own).
  const qsizetype open = filter.lastIndexOf('('), close = filter.lastIndexOf(')');
  const QStringList patterns = filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
  if (!own.isEmpty() && open >= 0 && QDir::match(patterns, "name." + own)) return "." + own;
  return filter.startsWith("All pictures") ? ".png" : ".bmp";
}

bool TQtHost::ChooseSaveQuality(bool webp, const TBitmap& picture, int& quality, bool& lossless) {
  TSaveQualityDialog dlg(DialogParent(), webp, picture, quality, lossless);
  if (dlg.exec() != QDialog::Accepted) return false;
  quality = dlg.Quality();
  lossless = dlg.Lossless();
  return true;
}

bool TQtHost::ChooseFile(TFileDialog kind, std::string& path) {
  QFileDialog dlg(DialogParent());
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  QSettings settings;
  const QString folder = settings.value("files/lastFolder").toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dlg.setDirectory(folder);
  const QString start = Q(path);
  if (kind == TFileDialog::SaveJpeg) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter("JPEG Files (*.jpg *.jpeg)");
    dlg.setDefaultSuffix("jpg");
  } else {
    dlg.setAcceptMode(kind == TFileDialog::SavePicture ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(kind == TFileDialog::SavePicture ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilters(PictureNameFilters(kind == TFileDialog::SavePicture));
    if (!start.isEmpty()) StartAt(dlg, start);
    // The preview pane beside the file list.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
      auto* preview = new TPicturePreview;
      grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
      QObject::connect(&dlg, &QFileDialog::currentChanged, preview,
                       [preview](const QString& f) { preview->ShowFile(f); });
    }
    if (kind == TFileDialog::SavePicture) AddKeepMetadataBox(dlg);
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  QString file = dlg.selectedFiles().first();
  // A name without an extension takes the one of the format chosen in the filter.
  if (kind == TFileDialog::SavePicture && QFileInfo(file).suffix().isEmpty())
    file += ExtensionForBareName(dlg.selectedNameFilter(), start);
  settings.setValue("files/lastFolder", QFileInfo(file).absolutePath());
  path = file.toStdString();
  return true;
}

}  // namespace vorbel
