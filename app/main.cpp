// Program entry: the application, the main window, the event loop until the window closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "app/QtHost.h"
#include "app/SurfaceView.h"

namespace {

// Errors that escape an event handler reach the standard error box instead of ending the program.
class TVorbelApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    bool handled = false;
    vorbel::Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
  }
};

// VORBEL_EXIT_AFTER_FIRST_FRAME=1: quit once the main window has painted (start-up benchmark).
class TFirstFrameQuit : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done_) {
      done_ = true;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(o, e);
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  TVorbelApplication app(argc, argv);
  QApplication::setApplicationName("vorbel");
  QApplication::setApplicationDisplayName("Vorbel");
  QApplication::setWindowIcon(QIcon(":/icons/vorbel.svg"));
  vorbel::TQtHost host;
  vorbel::SetHost(&host);
  int rc;
  {
    vorbel::TDravioF DravioF;
    host.SetWindows(&DravioF, DravioF.ArtView());
    TFirstFrameQuit firstFrame;
    if (std::getenv("VORBEL_EXIT_AFTER_FIRST_FRAME")) DravioF.installEventFilter(&firstFrame);
    DravioF.show();
    rc = app.exec();
  }
  vorbel::SetHost(nullptr);
  return rc;
}
