// TDravioF: the main window. A toolbar (Panel1) with the file and canvas commands, the shapes
// list, the pen widths and five tool buttons; the picture in a scroll box; the side panel.
#pragma once
#include <QMainWindow>
#include <QList>
#include <QPair>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/lazy_window.h"
#include "controls/zoom.h"
#include "platform/types.h"
#include "surface/picture_commands.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QAction;
class QMenu;
class QObject;
class QString;
class QScrollArea;
class QStatusBar;
class QToolButton;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;

namespace vorbel {

class TzelDrawImage;
class TSurfaceView;
class TzelTracker;
class TzelColorDropDown;
class TJpegPreviewF;
class TzelDrawText;
class TVorbelEffectsF;
class TQuickPreviewF;
class TVorbelQBF;
class TSelectionTool;
class TJobProgress;
class TToolPalette;
class TColourPair;
class TThumbnailRenderer;
class TZoomBox;
class TAutosave;
class TBitmap;
enum class TToolWindow;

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

  // Side panel: each slider hands its value on only when the user moves it.
  void zelTracker1ChangedValue(QObject* Sender, int NewValue);
  void zelTracker2ChangedValue(QObject* Sender, int NewValue);
  void zelTracker3ChangedValue(QObject* Sender, int NewValue);
  void zelTracker4ChangedValue(QObject* Sender, int NewValue);
  void zelTracker5ChangedValue(QObject* Sender, int NewValue);
  void zelTracker6ChangedValue(QObject* Sender, int NewValue);
  void zelColorDropDown1ForeColor(QObject* Sender, TColor AColor);
  void zelColorDropDown1BackColor(QObject* Sender, TColor AColor);
  void zelColorDropDown1AirBrushColor(QObject* Sender, TColor AColor);

  // Edit menu: one-shot commands on the whole picture.
  void AntiAlias1Click();
  void Grayscale1Click();
  void FlipRightClick();
  void FlipDownClick();
  void MirrorRightClick();
  void MirrorDownClick();
  void Downleft1Click();
  void Downright1Click();
  void UpLeft1Click();
  void UpRight1Click();
  void Trace1Click();
  void TurnRightClick();

  // The rectangle selection (DravioU_image.cpp): the tool, Edit > Cut / Copy / Paste / Delete /
  // Select All / Select None, and the Image menu.
  void btnSelectClick();
  // Another tool chosen: the floating pixels committed, the mouse back to the surface's tools.
  void LeaveSelectionTool();
  void CutClick();
  void CopyClick();
  void PasteClick();
  void DeleteClick();
  void SelectAllClick();
  void SelectNoneClick();
  void ScaleClick();
  void CropClick();
  void RotateRightClick();
  void RotateLeftClick();
  void Rotate180Click();
  void FlipHorizontalClick();
  void FlipVerticalClick();
  void CanvasSizeClick();
  // The picture pixel at the top left of the visible area.
  TPoint VisibleTopLeft() const;
  // Asks whether to enlarge the canvas for a larger paste; null: a message box asks.
  std::function<bool(const QString& question)> askEnlarge;

  // Tools > Text shows or hides the text overlay; its "Paint" stamps it into the picture.
  void TextClick();
  void zelDrawText1PaintReQuest(TzelDrawText& Sender);

  // The colours Open applies: the colour drop-down's.
  TOpenColours DropDownColours() const;

  // ---- File menu and history (DravioU_file.cpp) ----
  // Asks Save / Discard / Cancel when the picture has unsaved changes; true when the caller
  // may go on (nothing to save, discarded, or saved).
  bool MayDiscardChanges();
  void FileNew();   // File > New and the toolbar's New Painting
  void FileOpen();  // File > Open and the toolbar's Open
  bool FileSave();  // to the picture's file, or Save As when it has none
  bool FileSaveAs();
  void EditUndo();
  void EditRedo();
  // The picture's file ("" when it has none yet).
  // The document's file name: the history keeps it with the steps that change it.
  const std::string& FileName() const;
  // Title and Undo / Redo actions as the history says.
  void UpdateHistoryState();
  // Copies of the unsaved picture for after a crash (app/Autosave.h).
  TAutosave* Autosave = nullptr;
  // A recovered picture shown as unsaved, under its original file name; the history starts at it.
  void RecoverPicture(TBitmap&& picture, const std::string& originalPath);
  QMenu* File1 = nullptr;
  QAction* NewAction = nullptr;
  QAction* OpenAction = nullptr;
  QAction* SaveAction = nullptr;
  QAction* SaveAsAction = nullptr;
  QAction* QuitAction = nullptr;
  QAction* UndoAction = nullptr;
  QAction* RedoAction = nullptr;

  // The JPEG window, built by its toolbar button's first click (or set by a test).
  TJpegPreviewF* JpegPreviewF = nullptr;

  // Shows one of the surface's tool windows (the host's ShowToolWindow), then brings it to front.
  void ShowToolWindow(TToolWindow which);
  // The surface's tool windows, each built hidden when first used.
  TLazyWindow<TVorbelQBF> BackgroundsWindow;
  TLazyWindow<TVorbelEffectsF> EffectsWindow;
  TLazyWindow<TQuickPreviewF> PreviewWindow;
  // The progress of long work, with its Cancel, in the status bar.
  TJobProgress* JobProgress = nullptr;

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
  TzelColorDropDown* zelColorDropDown1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  TzelTracker* zelTracker1 = nullptr;
  TzelTracker* zelTracker2 = nullptr;
  TzelTracker* zelTracker3 = nullptr;
  TzelTracker* zelTracker4 = nullptr;
  TzelTracker* zelTracker5 = nullptr;
  TzelTracker* zelTracker6 = nullptr;
  QMenu* Edit1 = nullptr;
  QMenu* Gadgets1 = nullptr;
  QAction* Text = nullptr;
  TzelDrawText* zelDrawText1 = nullptr;
  TSelectionTool* SelectionTool = nullptr;
  QToolButton* btnSelect = nullptr;
  QMenu* Image1 = nullptr;
  QAction* CutAction = nullptr;
  QAction* CopyAction = nullptr;
  QAction* PasteAction = nullptr;
  QAction* DeleteAction = nullptr;
  QAction* SelectAllAction = nullptr;
  QAction* SelectNoneAction = nullptr;
  QAction* CropAction = nullptr;

  // ---- Pictures in and out (DravioU_exchange.cpp) ----
  // Opens a picture file as File > Open does after its dialog (no question about unsaved
  // changes): throws EVorbelError when the file cannot be read, the picture kept.
  void OpenFile(const std::string& path);
  // `vorbel PICTURE`: OpenFile with the error box for a file that cannot be read.
  void OpenFromCommandLine(const std::string& path);
  // Edit > Paste as New Picture: the system clipboard's picture replaces the picture (after the
  // unsaved-changes question); transparency is composited over white.
  void PasteAsNewClick();
  // Edit > Copy Picture: the whole picture onto the system clipboard.
  void CopyPictureClick();
  // File > Open Recent: the last pictures opened or saved, newest first (QSettings).
  static constexpr int MaxRecentFiles = 10;
  static QStringList RecentFiles();
  void AddRecentFile(const std::string& path);
  void OpenRecent(const QString& path);
  QMenu* OpenRecent1 = nullptr;
  QAction* PasteAsNewAction = nullptr;
  QAction* CopyPictureAction = nullptr;

  // ---- View menu, status bar, active tool (DravioU_view.cpp) ----
  QMenu* View1 = nullptr;
  QAction* ZoomIn1 = nullptr;
  QAction* ZoomOut1 = nullptr;
  QAction* ActualSize1 = nullptr;
  QAction* FitToWindow1 = nullptr;
  QAction* PixelGrid1 = nullptr;
  QAction* TextColour1 = nullptr;
  QLabel* StatusPosition = nullptr;        // "x, y" in picture pixels, blank off the picture
  QLabel* StatusColour = nullptr;          // "#RRGGBB" under the cursor
  QLabel* StatusSize = nullptr;            // "W × H"
  TZoomBox* StatusZoom = nullptr;          // "100%", editable
  QLabel* StatusSelection = nullptr;       // "Selection W × H" while one exists
  QLabel* StatusTool = nullptr;            // the active tool's name
  class TRecordScript* RecordScript = nullptr;  // Tools > Record Script
  class TRunScript* RunScript = nullptr;        // File > Run Script…
  QScrollArea* ToolbarScroller = nullptr;  // holds Panel1, scrolling it sideways when narrow
  void ZoomInClick();
  void ZoomOutClick();
  void ActualSizeClick();
  void FitToWindowClick();
  void PixelGridClick();
  // The status bar's texts for the cursor at picture point p (and the picture, zoom, tool).
  void ShowStatus(TPoint p);
  void ShowStatus();
  // The tool buttons and the status bar show the surface's tool.
  void ShowActiveTool();
  // Opens `picture` (when given) and zooms to `zoom` ("25", "800", "fit") about its middle.
  void ShowForScreenshot(const char* picture, const char* zoom);
  // Shows the text overlay inside the visible picture, big enough for its caption.
  void PlaceTextOverlay();

  // ---- Finding one's way (DravioU_guide.cpp): the tool palette, tooltips, tool keys, the colour
  // pair, the Effects and Help menus, effect thumbnails ----
  TToolPalette* ToolPalette = nullptr;
  QAction* ToolPalette1 = nullptr;  // View > Tool Palette
  TColourPair* ColourPair = nullptr;
  QLabel* StatusHint = nullptr;  // the active tool's title and what its next click does
  QMenu* Effects1 = nullptr;
  QMenu* Help1 = nullptr;
  QMenu* ToolKeys1 = nullptr;  // Tools > Choose Tool: the letter keys
  QAction* SwapColours1 = nullptr;
  TThumbnailRenderer* EffectThumbnails = nullptr;
  // Opens the effects window with effect `index` selected and previews it.
  void ChooseEffect(int index);
  // The Help pages: "tools", "shortcuts", "effects", "about".
  void ShowHelp(const QString& page);
  // The Keyboard Shortcuts page's rows (action text, keys), from the window's actions.
  QList<QPair<QString, QString>> ShortcutRows() const;
  // Starts rendering the effect thumbnails of the picture as it is now.
  void RenderEffectThumbnails();

  // ---- Sound defaults of the view, files and settings (DravioU_defaults.cpp) ----
  // A picture just opened or made: fitted when larger than the view (the preference), else at
  // 100 %; the scroll box centres a picture smaller than itself.
  void ShowNewPicture();
  // Whether the zoom is the Fit zoom the picture was last fitted with: size changes re-fit then.
  bool Fitted() const { return fitted_; }
  // The status bar's cursor position read again (the zoom moved the picture under it).
  void RefreshCursorPosition();
  void PreferencesClick();  // Edit > Preferences
  // The settings read again: history budget, pixel grid, theme, threads.
  void ApplyPreferences();
  void FollowTheme();
  void FileNewAsk();        // File > New...: size and background asked
  QAction* PreferencesAction = nullptr;
  // Flood fill's tolerance, under the side panel's sliders; the pen width box also takes a typed
  // width (1 to 500).
  QLabel* LabelTolerance = nullptr;
  TzelTracker* zelTolerance = nullptr;
  void zelToleranceChangedValue(QObject* Sender, int NewValue);
  void PenWidthTyped();
  // A tool window shown for the first time goes inside the screen, clear of the others.
  void PlaceToolWindowOnce(TToolWindow which);

 private:
  void BuildGuide();
  void ShowToolHint();
  bool effectThumbsRendered_ = false;
  void BuildDefaults();
  // Re-fits when fitted and the picture or the room changed size.
  void FollowFit();
  bool fitted_ = false;
  TZoom fitZoom_{};
  QSize fitFor_;  // the picture size fitted
  QSize fitRoom_;
  int toolWindowsPlaced_ = 0;  // bits of the TToolWindow values
  void BuildView();
  TPoint cursorAt_{-1, -1};
  QToolButton* SpeedButton(int x, const char* hint, int glyph, void (TDravioF::*handler)());
  void BuildSidePanel();
  void BuildMenu();
  void BuildSelectionAndImage();
  void UpdateSelectionActions();
  TzelTracker* Slider(QWidget* parent, int x, int y, int w, int h, int min, int max, int value, int tw, int th,
                      void (TDravioF::*handler)(QObject*, int));
  // Asks for one side of the picture; keeps the size and says why when the answer is impossible.
  void AskSide(const char* prompt, bool height);
  void BuildFileMenu();
  void BuildExchange();
  void FillRecentMenu();
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  // The file the save quality was last asked for: saving it again asks no more.
  std::string qualityAskedFor_;
  // Writes the picture to path; false (after saying why) when it could not.
  bool SaveTo(const std::string& path);
  void closeEvent(QCloseEvent* e) override;

  std::unique_ptr<TzelDrawImage> art_;
  TSurfaceView* artView_ = nullptr;
};

}  // namespace vorbel
