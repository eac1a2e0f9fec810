// Program entry: the application, the main window, the event loop until the window closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/AppErrors.h"
#include "app/Autosave.h"
#include "app/DravioU.h"
#include "app/Glyphs.h"
#include "app/JpegPreviewU.h"
#include "app/Preferences.h"
#include "app/QtHost.h"
#include "app/preview_parts.h"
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

// VORBEL_EXIT_AFTER_FIRST_FRAME=1 quits once the main window has painted (start-up benchmark);
// VORBEL_SCREENSHOT=FILE.png saves the window to FILE.png first (scripts/screenshot.sh);
// VORBEL_START_NS=T (the steady clock's nanoseconds when the process was started) prints the time
// from then to the first frame ("first frame 41.2 ms", start-up benchmarks).
class TFirstFrameQuit : public QObject {
 public:
  TFirstFrameQuit(QWidget* window, const char* screenshot) : window_(window), screenshot_(screenshot) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done_) {
      done_ = true;
      if (const char* t0 = std::getenv("VORBEL_START_NS")) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
        std::printf("first frame %.3f ms\n", (ns - std::atof(t0)) / 1e6);
        std::fflush(stdout);
      }
      if (screenshot_) {
        // Let the rest of the first frame settle, then grab it.
        QTimer::singleShot(300, qApp, [this] {
          window_->grab().save(QString::fromLocal8Bit(screenshot_), "PNG");
          // exit, not quit: quit asks the windows to close, and a changed picture would ask
          // whether to save it.
          QCoreApplication::exit(0);
        });
      } else {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      }
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QWidget* window_;
  const char* screenshot_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  TVorbelApplication app(argc, argv);
  vorbel::SetUpApplication();
  // Settings live under ~/.config/Vorbel/Vorbel.conf (or the platform's place for them).
  QCoreApplication::setOrganizationName("Vorbel");
  QCoreApplication::setApplicationName("Vorbel");
  vorbel::prefs::ApplyToProgram();
  vorbel::TQtHost host;
  vorbel::SetHost(&host);
  int rc;
  {
    vorbel::TDravioF DravioF;
    host.SetWindows(&DravioF, DravioF.ArtView());
    host.onShowToolWindow = [&DravioF](vorbel::TToolWindow which) { DravioF.ShowToolWindow(which); };
    vorbel::ConnectPreviewParts(host, DravioF);
    TFirstFrameQuit firstFrame(&DravioF, std::getenv("VORBEL_SCREENSHOT"));
    if (std::getenv("VORBEL_EXIT_AFTER_FIRST_FRAME") || std::getenv("VORBEL_SCREENSHOT"))
      DravioF.installEventFilter(&firstFrame);
    DravioF.show();
    // `vorbel PICTURE` opens the picture; one that cannot be read shows the error box and the
    // start picture stays.
    // (argc and argv as QApplication left them, its own options taken out.)
    if (argc > 1) DravioF.OpenFromCommandLine(QString::fromLocal8Bit(argv[1]).toStdString());
    // What an earlier run that did not end properly left behind, once the window shows.
    if (!std::getenv("VORBEL_SCREENSHOT") && !std::getenv("VORBEL_EXIT_AFTER_FIRST_FRAME"))
      QTimer::singleShot(0, &DravioF, [&DravioF] { vorbel::Guarded([&] { vorbel::OfferRecovery(DravioF); }); });
    // VORBEL_SCREENSHOT_PICTURE=FILE opens a picture, VORBEL_SCREENSHOT_ZOOM=PERCENT|fit zooms
    // about the middle of the picture (scripts/screenshot.sh).
    if (std::getenv("VORBEL_SCREENSHOT"))
      QTimer::singleShot(0, &DravioF, [&DravioF] {
        DravioF.ShowForScreenshot(std::getenv("VORBEL_SCREENSHOT_PICTURE"), std::getenv("VORBEL_SCREENSHOT_ZOOM"));
      });
    rc = app.exec();
  }
  vorbel::SetHost(nullptr);
  return rc;
}
