// File > "Batch…": one script over many pictures, saved into a folder, in the background.
#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QProcess;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vorbel {

// The batch runs as `vorbel-script --each` (beside the program): the pictures several at once on
// all cores within the memory, each output written as Save writes it, and the window answering.
class TBatchDialog : public QDialog {
 public:
  explicit TBatchDialog(QWidget* parent);
  ~TBatchDialog() override;

  QLineEdit* ScriptPath = nullptr;
  QListWidget* Files = nullptr;  // pictures chosen one by one
  QLineEdit* Folder = nullptr;   // or a folder ...
  QLineEdit* Pattern = nullptr;  // ... and a pattern ("*.jpg")
  QLineEdit* OutDir = nullptr;
  QComboBox* Format = nullptr;  // "As the input", PNG, JPEG, WebP, BMP, TIFF
  QSpinBox* Quality = nullptr;
  QLineEdit* Name = nullptr;          // "{name}", "{n}"
  QCheckBox* Absolute = nullptr;      // coordinates as recorded
  QCheckBox* Replace = nullptr;       // "Replace the originals"
  QCheckBox* KeepMetadata = nullptr;  // the pictures' EXIF, XMP and IPTC kept in the outputs
  QPushButton* RunButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QProgressBar* Progress = nullptr;
  QLabel* Current = nullptr;          // the current file and the time left
  QPlainTextEdit* Summary = nullptr;  // failures and the summary, to copy
  // Confirms writing over the originals (a question box unless set: tests).
  std::function<bool()> ConfirmReplace;
  // The program that runs the batch.
  QString Runner;

  // The pictures the choices name, sorted.
  QStringList Inputs() const;
  // Starts the batch; false (with the reason in Summary) when the choices cannot work.
  bool Start();
  // Stops after the pictures in hand; those written stay.
  void CancelRun();
  bool Running() const;
  // Told when a batch has ended (done, failed or cancelled).
  std::function<void()> OnFinished;

 private:
  void ReadProgress();
  void Finished(int exitCode);
  QProcess* process_ = nullptr;
  QString pending_;
  int total_ = 0, done_ = 0;
  QElapsedTimer clock_;
};

// Adds File > "Batch…" before `before`.
void AddBatchItem(QMainWindow& window, QMenu* file, QAction* before);

}  // namespace vorbel
