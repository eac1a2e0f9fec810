// The tool palette: a dockable panel with the 100 tools in their families, each a button with
// the thumbnail the engine renders of it, its title and (in its tooltip) its description and
// key. A search box filters by name, title and description words. A click picks the tool as
// choosing it in the shapes list does; the list and the palette show the same tool.
#pragma once
#include <QDockWidget>
#include <QHash>
#include <QImage>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "app/Thumbnails.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace vorbel {

struct TToolText;

class TToolPalette : public QDockWidget {
  Q_OBJECT
 public:
  explicit TToolPalette(QWidget* parent = nullptr);

  // A click on a tool's button.
  std::function<void(const std::string& name)> onPick;
  // Where the settings of the thumbnails come from (the current pen, brush, width and bars).
  std::function<TThumbSettings()> settings;
  // A thumbnail arrived (the tooltips elsewhere may show it).
  std::function<void(const std::string& name)> onThumbnail;

  // Checks the active tool's button (none for "" or a stage name no button has).
  void ShowActive(const std::string& shape);
  // Renders the thumbnails anew when the settings changed since the last ones (and the palette
  // is visible); the cache is kept otherwise.
  void RefreshThumbnails();
  // Filters the buttons by words of name, title and description ("" shows all).
  void Filter(const QString& words);

  // The buttons, made at first use.
  QToolButton* Button(const std::string& name);
  void EnsureBuilt();
  // The tool's tooltip, with its thumbnail once there is one.
  QString ToolTip(const std::string& name) const;
  QImage Thumbnail(const std::string& name) const { return thumbs_.value(QString::fromStdString(name)); }
  int VisibleCount();
  TThumbnailRenderer& Renderer() { return renderer_; }
  // Thumbnails rendered afresh so far (not taken from the cache).
  std::atomic<int> Rendered{0};
  // The sets of thumbnails kept for settings seen lately.
  static constexpr size_t kCachedSettings = 4;
  // The search box (made at first use, as the buttons).
  QLineEdit* SearchBox();
  // Floats the palette at `place` (screen coordinates, the window's height) once `window` has
  // shown its first frame, so that the window's start waits for no second window. Until then
  // the palette stays hidden whatever it is told, and shows then if it was last told to.
  void FloatAfterFirstFrame(QWidget* window, const std::function<QRect()>& place);
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Relayout();
  void ThumbnailReady(int index, const QImage& img);
  void BatchDone();
  int arrived_ = 0;                                                    // thumbnails of the running batch arrived so far
  std::vector<std::pair<TThumbSettings, std::vector<QImage>>> cache_;  // newest first
  TThumbnailRenderer renderer_;
  QWidget* outer_ = nullptr;
  QLineEdit* Search = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  struct TFamilyBox {
    QLabel* Title;
    QWidget* Box;
    QGridLayout* Grid;
    std::vector<QToolButton*> Buttons;
  };
  std::vector<TFamilyBox> families_;
  QHash<QString, QToolButton*> buttons_;
  QHash<QString, QImage> thumbs_;
  QHash<QString, QString> tips_;
  QWidget* awaited_ = nullptr;  // the window whose first frame the palette waits for
  std::function<QRect()> place_;
  bool wanted_ = false;  // shown once that frame is there
  bool rendered_ = false;
  bool built_ = false;
  std::string active_;
  QString filter_;
  TThumbSettings renderedFor_;
};

// The tooltip of a tool: title, description, key and thumbnail (when there is one yet).
QString ToolTipHtml(const TToolText& t, const QImage& thumb);

}  // namespace vorbel
