// The program's host: real message, input, error and file dialogs, the system clipboard, the
// mouse cursor and a millisecond clock.
#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/host.h"

namespace vorbel {

// The application's name and icon. No display name: Qt would append it to every window title,
// and the windows show their captions exactly; message boxes carry the program's name themselves.
void SetUpApplication();

class TQtHost : public THost {
 public:
  TQtHost();
  // The window dialogs are centred on, and the widget that shows the picture.
  void SetWindows(QWidget* mainWindow, QWidget* pictureView);
  // Shows the tool windows, once they exist.
  std::function<void(TToolWindow)> onShowToolWindow;

  void ShowMessage(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  void ShowError(const std::string& text) override;
  bool ClipboardHasBitmap() override;
  bool ClipboardGetBitmap(TBitmap& dest) override;
  void MoveCursorTo(TPoint picturePoint) override;
  uint32_t GetTickCount() override;
  void ShowToolWindow(TToolWindow which) override;
  bool ChooseFile(TFileDialog kind, std::string& path) override;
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
