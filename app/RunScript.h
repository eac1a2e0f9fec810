// File > "Run Script…": runs a vorbel-script file on the picture as one undoable step.
#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace vorbel {

class TzelDrawImage;

class TRunScript : public QObject {
 public:
  // Adds the item to `file` before `before` (appended when null).
  TRunScript(QMainWindow& window, TzelDrawImage& art, QMenu* file, QAction* before);

  QAction* Action = nullptr;
  // Asks for the script and whether its coordinates stay as recorded on a picture of another
  // size; false when cancelled. A small dialog unless set (tests).
  std::function<bool(QString& path, bool& absolute)> Ask;

  // Runs the script at `path` on the picture: refused with its line number when malformed or
  // when a line would open, save or write a file; the messages it shows are shown after it.
  void Run(const QString& path, bool absolute);

 private:
  QMainWindow& window_;
  TzelDrawImage& art_;
  QString lastPath_;
  bool lastAbsolute_ = false;
};

}  // namespace vorbel
