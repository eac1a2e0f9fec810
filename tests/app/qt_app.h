// One QApplication for the whole test program (offscreen platform, set by CTest).
#pragma once
#include <QApplication>
#include <QInputDevice>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt's list of input devices is made first, so that it outlives the application: the
  // pointing device that synthetic mouse events create is unlisted when the application ends.
  static const auto devices = QInputDevice::devices();
  // Settings the tests write (recent files, last folder, qualities, window geometry) stay out
  // of the user's own, and each test process has its own, removed when it ends: CTest runs the
  // tests side by side, and a value one test leaves must not reach another.
  QStandardPaths::setTestModeEnabled(true);
  static QTemporaryDir settings;
  [[maybe_unused]] static const bool ownSettings = [] {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    return true;
  }();
  static QApplication app(argc, argv);
  return app;
}
