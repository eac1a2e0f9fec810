// The program's host: real message, input, error and file dialogs, the system clipboard, the
// mouse cursor and a millisecond clock.
#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/host.h"

namespace vorbel {

// The application's name and icon. No display name: Qt would append it to every window title,
// and the windows show their captions exactly; message boxes carry the program's name themselves.
// Modal dialogs are kept above the tool windows that stay on top.
void SetUpApplication();

// A picture as a Qt image (a copy), and a Qt image as a 24-bit picture, transparent pixels
// composited over white.
QImage PictureToImage(const TBitmap& picture);
void ImageToPicture(const QImage& image, TBitmap& picture);

// The name filters of the picture dialogs: the "BMP and JPG Images" entry, one per format (only
// the written ones when saving), and "All pictures" — first when opening, where it is the
// default, last when saving.
QStringList PictureNameFilters(bool saving);
// The extension (".png") a name without one gets when saved under that filter; empty for the
// filters that do not name one format.
QString ExtensionOfFilter(const QString& filter);
// The same for every filter: a filter of several formats gives the extension of `start` (the
// picture's own file) when the filter lists it, else its first format's (".bmp" for "BMP and JPG
// Images", ".png" for "All pictures").
QString ExtensionForBareName(const QString& filter, const QString& start);

class TQtHost : public THost {
 public:
  TQtHost();
  // The window dialogs are centred on, and the widget that shows the picture.
  void SetWindows(QWidget* mainWindow, QWidget* pictureView);
  // Shows the tool windows, once they exist.
  std::function<void(TToolWindow)> onShowToolWindow;
  // The preview window's shown part and its early pixels (THost's PreviewShownPart and
  // ShowPreviewPart), once it exists.
  std::function<bool(int, int, TRect&)> onPreviewShownPart;
  std::function<void(const TBitmap&, int, int)> onShowPreviewPart;

  void ShowMessage(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  void ShowError(const std::string& text) override;
  bool ClipboardHasBitmap() override;
  bool ClipboardGetBitmap(TBitmap& dest) override;
  void MoveCursorTo(TPoint picturePoint) override;
  uint32_t GetTickCount() override;
  void ShowToolWindow(TToolWindow which) override;
  bool PreviewShownPart(int w, int h, TRect& part) override {
    return onPreviewShownPart && onPreviewShownPart(w, h, part);
  }
  void ShowPreviewPart(const TBitmap& part, int x, int y) override {
    if (onShowPreviewPart) onShowPreviewPart(part, x, y);
  }
  // The picture dialogs start in the folder last used (QSettings "files/lastFolder").
  bool ChooseFile(TFileDialog kind, std::string& path) override;
  bool ChooseSaveQuality(bool webp, const TBitmap& picture, int& quality, bool& lossless) override;
  // Long work runs off the window's thread (toolwindows/BackgroundJob.h).
  void Compute(const TWork& what, const std::function<void()>& work) override;
  bool MayCancel(const TWork& what) override;

  // What dialogs and message boxes are parented to: the active window of the program, else
  // the main window.
  QWidget* DialogParent() const;

 private:
  QPointer<QWidget> main_;
  QPointer<QWidget> view_;
  QElapsedTimer clock_;
};

}  // namespace vorbel
