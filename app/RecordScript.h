// Tools > "Record Script": records what is done to the picture as a vorbel-script file.
#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;

namespace vorbel {

class TScriptRecorder;
class TzelDrawImage;

class TRecordScript : public QObject {
 public:
  // Adds the item to `tools` and its label to the window's status bar.
  TRecordScript(QMainWindow& window, TzelDrawImage& art, QMenu* tools);
  ~TRecordScript() override;

  // "Record Script" while idle, "Stop Recording…" while recording.
  QAction* Action = nullptr;
  // "Recording · N steps", in red, shown while recording.
  QLabel* Status = nullptr;
  // Asks for the file the script goes to (empty: cancelled). A save dialog unless set (tests).
  std::function<QString()> ChooseFile;

  bool Recording() const { return rec_ != nullptr; }
  // The item: starts, or asks for a file and stops. A file that cannot be written is reported and
  // asked for again; the recording goes on until it is written or the question is cancelled.
  void Toggle();
  // The script so far (empty when not recording).
  std::string Text() const;

 private:
  void ShowSteps();
  QMainWindow& window_;
  TzelDrawImage& art_;
  std::unique_ptr<TScriptRecorder> rec_;
};

}  // namespace vorbel
