// TJpegPreviewF: the picture as a JPEG of a chosen quality (optionally grey), with its size in
// bytes, and a Save that writes it so.
#pragma once
#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollArea;
class QScrollBar;
class QTimer;
class QToolButton;

namespace vorbel {

class TzelDrawImage;

class TJpegPreviewF : public QWidget {
 public:
  // Created hidden; reads the picture of `art` (the main window's surface).
  TJpegPreviewF(TzelDrawImage& art, QWidget* parent = nullptr);
  ~TJpegPreviewF() override;

  void jpegShowClick();
  void qualityChange() { jpegShowClick(); }
  void jpgGrayClick() { jpegShowClick(); }
  void jpegSaveClick();
  // The picture changed: while the window is shown, its preview follows once the changes pause.
  void PictureChanged();

  QWidget* Panel1 = nullptr;
  QCheckBox* jpgGray = nullptr;
  QLabel* lblquality = nullptr;
  QScrollBar* quality = nullptr;
  QLabel* jpegsize = nullptr;
  QLabel* qualityValue = nullptr;  // the bar's number, beside it
  QToolButton* jpegSave = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  // Shows the decoded picture at 1:1, sized to it.
  QLabel* jpg = nullptr;

 private:
  // One step: the picture encoded and decoded at the window's quality, size and picture shown.
  void ShowStep();
  TzelDrawImage& art_;
  QTimer* follow_ = nullptr;
};

}  // namespace vorbel
