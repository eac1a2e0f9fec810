// TDravioF: the main window. A toolbar (Panel1) with the file and canvas commands, the shapes
// list, the pen widths and five tool buttons; the picture in a scroll box; the side panel.
#pragma once
#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>

#include "surface/picture_commands.h"

class QComboBox;
class QFrame;
class QScrollArea;
class QToolButton;

namespace vorbel {

class TzelDrawImage;
class TSurfaceView;

class TDravioF : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDravioF(QWidget* parent = nullptr);
  ~TDravioF() override;

  TzelDrawImage& Art() { return *art_; }
  TSurfaceView* ArtView() { return artView_; }

  // ---- Handlers ----
  void FormCreate();
  void cboShapesClick();
  void SelectTool(const std::string& name);
  void btnfreehandClick() { SelectTool("freehand"); }
  void btnLineClick() { SelectTool("line"); }
  void btnRectangleClick() { SelectTool("rectangle"); }
  void btnEllipseClick() { SelectTool("ellipse"); }
  void btnairbrushClick() { SelectTool("airbrush"); }
  void cbopwClick();
  void btnnewClick();
  void btnresizeClick();
  void btnOpenClick();
  void btnSaveClick();
  void btnBackgroundClick();
  void btnFXClick();
  void btnjpgClick();

  // The colours Open applies: the colour drop-down's, once it is on the toolbar.
  virtual std::optional<TOpenColours> DropDownColours() const { return std::nullopt; }

  // ---- Components ----
  QFrame* Panel1 = nullptr;
  QToolButton* btnOpen = nullptr;
  QToolButton* btnSave = nullptr;
  QToolButton* btnnew = nullptr;
  QToolButton* btnresize = nullptr;
  QToolButton* btnBackground = nullptr;
  QToolButton* btnFX = nullptr;
  QToolButton* btnjpg = nullptr;
  QComboBox* cboShapes = nullptr;
  QComboBox* cbopw = nullptr;
  QToolButton* btnfreehand = nullptr;
  QToolButton* btnLine = nullptr;
  QToolButton* btnRectangle = nullptr;
  QToolButton* btnEllipse = nullptr;
  QToolButton* btnairbrush = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QFrame* Panel2 = nullptr;

 private:
  QToolButton* SpeedButton(int x, const char* hint, int glyph, void (TDravioF::*handler)());
  // Asks for one side of the picture; keeps the size and says why when the answer is impossible.
  void AskSide(const char* prompt, bool height);

  std::unique_ptr<TzelDrawImage> art_;
  TSurfaceView* artView_ = nullptr;
};

}  // namespace vorbel
