// One QApplication for the whole test program (offscreen platform, set by CTest).
#pragma once
#include <QApplication>
#include <QInputDevice>
#include <cstdlib>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt's list of input devices is made first, so that it outlives the application: the
  // pointing device that synthetic mouse events create is unlisted when the application ends.
  static const auto devices = QInputDevice::devices();
  static QApplication app(argc, argv);
  return app;
}
