// The main window explains itself: the tool palette, the texts tables, tooltips and the status
// hint, the tool keys, the colour pair, the thumbnails, the Effects and Help menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <functional>
#include <set>

#include "app/ColourPair.h"
#include "app/ElidedLabel.h"
#include "app/DravioU.h"
#include "app/SurfaceView.h"
#include "app/Thumbnails.h"
#include "app/ToolPalette.h"
#include "app/view_layout.h"
#include "app/ToolTexts.h"
#include "controls/zelColorListBox.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/random.h"
#include "qt_app.h"
#include "surface/effects_table.h"
#include "surface/kwAirBrush.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/VorbelEffectsU.h"

using namespace vorbel;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 8000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

class Guide : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    // The palette shown, as a user who chose it has it (the small offscreen screen would
    // otherwise keep it hidden at first start).
    QSettings().setValue("view/toolPalette", true);
    win = std::make_unique<TDravioF>();
  }
  void TearDown() override {
    win.reset();
    SetHost(nullptr);
    QSettings().remove("view/toolPalette");
  }
  void ShowActive() {
    win->show();
    win->activateWindow();
    QApplication::setActiveWindow(win.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  }
  THeadlessHost host;
  std::unique_ptr<TDravioF> win;
};

}  // namespace

// One row per tool in the list's order and per effect in the table's order, every text given.
TEST(GuideTexts, EveryToolAndEffectHasTitleDescriptionAndFamily) {
  TestApp();
  TzelDrawImage art;
  ASSERT_EQ(ToolTexts().size(), art.ShapeList.size());
  std::set<std::string> families(ToolFamilies().begin(), ToolFamilies().end());
  std::set<char> keys;
  for (size_t i = 0; i < ToolTexts().size(); ++i) {
    const TToolText& t = ToolTexts()[i];
    EXPECT_EQ(t.Name, art.ShapeList[i]);
    EXPECT_FALSE(ToolTitle(t).isEmpty()) << t.Name;
    EXPECT_GT(ToolDescription(t).size(), 15) << t.Name;
    EXPECT_TRUE(families.count(t.Family)) << t.Name;
    if (t.Key) {
      EXPECT_TRUE(keys.insert(t.Key).second) << t.Name << " shares its key";
    }
    EXPECT_EQ(FindToolText(t.Name), &t);
  }
  // S belongs to the selection tool, X to the colour swap.
  EXPECT_FALSE(keys.count('S'));
  EXPECT_FALSE(keys.count('X'));
  ASSERT_EQ(static_cast<int>(EffectTexts().size()), EffectCount());
  for (int i = 0; i < EffectCount(); ++i) {
    EXPECT_STREQ(EffectTexts()[static_cast<size_t>(i)].Caption, EffectsTable()[static_cast<size_t>(i)].Caption);
    EXPECT_GT(EffectDescription(i).size(), 10) << i;
  }
  // Every stage of the staged tools asks for its next click.
  for (const char* stage : {"arc1", "arc2", "chord1", "chord2", "pie1", "pie2", "triangle1", "skewrect1", "cube1",
                            "bezier1", "bezier2", "polygon", "polyline", "polybezier", ""})
    EXPECT_FALSE(NextClickHint(stage).isEmpty()) << stage;
  EXPECT_TRUE(NextClickHint("star").isEmpty());
}

TEST_F(Guide, PaletteListsEveryToolAndPicksItAsTheListDoes) {
  TToolPalette& p = *win->ToolPalette;
  for (int i = 0; i < win->cboShapes->count(); ++i) {
    const std::string name = win->cboShapes->itemText(i).toStdString();
    QToolButton* b = p.Button(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    EXPECT_EQ(win->Art().Shape(), name);
    EXPECT_EQ(win->cboShapes->currentIndex(), i);
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(b->toolTip(), p.ToolTip(name));
  }
  EXPECT_EQ(p.VisibleCount(), 100);
  // Chosen in the list, the palette follows; the selection tool leaves no tool button checked.
  win->cboShapes->setCurrentIndex(win->cboShapes->findText("spiral"));
  win->cboShapesClick();
  EXPECT_TRUE(p.Button("spiral")->isChecked());
  EXPECT_FALSE(p.Button("zoomkeepbrush")->isChecked());
  win->btnSelectClick();
  EXPECT_FALSE(p.Button("spiral")->isChecked());
  // The list itself keeps its names and order.
  EXPECT_EQ(win->cboShapes->itemText(43), "mbBottom");
}

// Every title shows whole under its thumbnail ("Texture curves", not "Textu...urves"): a long one
// takes a second line, and the search still finds it by its title.
TEST_F(Guide, PaletteShowsEveryTitleWhole) {
  TToolPalette& p = *win->ToolPalette;
  ShowActive();
  for (const TToolText& t : ToolTexts()) {
    QToolButton* b = p.Button(t.Name);
    ASSERT_NE(b, nullptr);
    for (const QString& line : b->text().split(QLatin1Char('\n')))
      EXPECT_LE(b->fontMetrics().horizontalAdvance(line), b->width() - 4) << t.Name << " " << line.toStdString();
    // Broken at a space, or after a hyphen that stays.
    const QString shown = QString(b->text()).replace(QStringLiteral("-\n"), QStringLiteral("-"));
    EXPECT_EQ(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')), ToolTitle(t)) << t.Name;
  }
  p.SearchBox()->setText("Texture curves");
  EXPECT_FALSE(p.Button("texcurves")->isHidden());
  EXPECT_LE(p.VisibleCount(), 2);
  p.SearchBox()->clear();
}

TEST_F(Guide, SearchFiltersByNameTitleAndDescriptionWords) {
  TToolPalette& p = *win->ToolPalette;
  const std::pair<const char*, int> cases[] = {
      {"", 100}, {"mbSplitWaste", 1}, {"MIRROR", 4}, {"squeezes disc", 6}, {"spiral", 1}, {"nothing-like-this", 0}};
  for (auto [words, count] : cases) {
    p.SearchBox()->setText(words);
    EXPECT_EQ(p.VisibleCount(), count) << words;
  }
  p.SearchBox()->setText("star");
  EXPECT_FALSE(p.Button("star")->isHidden());
  EXPECT_TRUE(p.Button("line")->isHidden());
}

TEST_F(Guide, StatusBarTellsTheToolAndItsNextClick) {
  win->SelectTool("triangle");
  EXPECT_TRUE(win->StatusHint->text().startsWith("Triangle: drag the first edge"))
      << win->StatusHint->text().toStdString();
  TzelDrawImage& art = win->Art();
  art.MouseDown(mbLeft, {}, 10, 10);
  art.MouseMove({}, 60, 12);
  art.MouseUp(mbLeft, {}, 60, 12);
  win->ShowActiveTool();
  EXPECT_EQ(art.Shape(), "triangle1");
  EXPECT_EQ(win->StatusHint->text(), "Triangle: click the third corner");
  win->SelectTool("star");
  EXPECT_TRUE(win->StatusHint->text().startsWith("Star: A star")) << win->StatusHint->text().toStdString();
}

TEST_F(Guide, LetterKeysPickToolsExceptInATextField) {
  ShowActive();
  win->ArtView()->setFocus();
  const std::pair<Qt::Key, const char*> keys[] = {
      {Qt::Key_R, "rectangle"}, {Qt::Key_E, "ellipse"},   {Qt::Key_L, "line"},      {Qt::Key_P, "freehand"},
      {Qt::Key_A, "airbrush"},  {Qt::Key_F, "floodfill"}, {Qt::Key_K, "paintpick"}, {Qt::Key_G, "polygon"}};
  for (auto [key, tool] : keys) {
    QTest::keyClick(win->ArtView(), key);
    EXPECT_EQ(win->Art().Shape(), tool);
    EXPECT_EQ(win->cboShapes->currentText().toStdString(), tool);
  }
  // In the palette's search box the letters are text.
  win->ToolPalette->SearchBox()->setFocus();
  QTest::keyClick(win->ToolPalette->SearchBox(), Qt::Key_R);
  EXPECT_EQ(win->Art().Shape(), "polygon");
  EXPECT_EQ(win->ToolPalette->SearchBox()->text(), "r");
  // Nor in the pen width box, which takes a typed width.
  ASSERT_NE(win->cbopw->lineEdit(), nullptr);
  win->cbopw->lineEdit()->setFocus();
  QTest::keyClick(win->cbopw->lineEdit(), Qt::Key_E);
  EXPECT_EQ(win->Art().Shape(), "polygon");
}

TEST_F(Guide, CtrlYRedoesAsCtrlShiftZDoes) {
  ShowActive();
  TzelDrawImage& art = win->Art();
  art.BeginStep("Dot");
  art.Canvas().SetPixels(5, 5, clRed);
  art.EndStep();
  win->EditUndo();
  ASSERT_NE(art.Canvas().Pixels(5, 5), clRed);
  win->ArtView()->setFocus();
  QTest::keyClick(win->ArtView(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(art.Canvas().Pixels(5, 5), clRed);
  EXPECT_TRUE(win->RedoAction->shortcuts().contains(QKeySequence(QKeySequence::Redo)));
}

TEST_F(Guide, ColourPairFollowsEveryWayAColourChanges) {
  TColourPair& pair = *win->ColourPair;
  TzelDrawImage& art = win->Art();
  // The drop-down's grid, at once.
  win->zelColorDropDown1->FGrid->DoForeColor(RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(pair.Shown(TColourPair::Pen), RGB(0x11, 0x22, 0x33));
  win->zelColorDropDown1->FGrid->DoAirBrushColor(RGB(0, 0x80, 0));
  EXPECT_EQ(pair.Shown(TColourPair::Air), RGB(0, 0x80, 0));
  // The eyedropper tool: the fill colour, at once, and the status bar tells it.
  art.Canvas().SetPixels(20, 20, RGB(0x2A, 0x32, 0x35));
  win->SelectTool("paintpick");
  art.MouseDown(mbLeft, {}, 20, 20);
  art.MouseUp(mbLeft, {}, 20, 20);
  EXPECT_EQ(pair.Shown(TColourPair::Fill), RGB(0x2A, 0x32, 0x35));
  EXPECT_TRUE(win->statusBar()->currentMessage().contains("#2A3235"));
  // The colour dialog.
  pair.askColour = [](const QColor&, const QString&) { return std::optional<QColor>(QColor(0xFE, 0xDC, 0xBA)); };
  pair.Choose(TColourPair::Pen);
  EXPECT_EQ(art.Canvas().Pen().Color(), RGB(0xFE, 0xDC, 0xBA));
  EXPECT_EQ(pair.Shown(TColourPair::Pen), RGB(0xFE, 0xDC, 0xBA));
  pair.askColour = [](const QColor&, const QString&) { return std::optional<QColor>(); };
  pair.Choose(TColourPair::Pen);
  EXPECT_EQ(art.Canvas().Pen().Color(), RGB(0xFE, 0xDC, 0xBA));
  // X swaps pen and fill.
  win->SwapColours1->trigger();
  EXPECT_EQ(art.Canvas().Pen().Color(), RGB(0x2A, 0x32, 0x35));
  EXPECT_EQ(art.Canvas().Brush().Color(), RGB(0xFE, 0xDC, 0xBA));
  EXPECT_EQ(pair.Shown(TColourPair::Pen), RGB(0x2A, 0x32, 0x35));
  // Any other change (here the surface's own) shows within a moment.
  art.Canvas().Brush().SetColor(RGB(1, 2, 3));
  EXPECT_TRUE(WaitFor([&] { return pair.Shown(TColourPair::Fill) == RGB(1, 2, 3); }, 2000));
  // The recent colours: newest first, each once, at most twelve.
  EXPECT_EQ(pair.Recent().front(), RGB(1, 2, 3));
  for (int i = 0; i < 20; ++i) pair.SetColour(TColourPair::Pen, RGB(i, i, i));
  EXPECT_EQ(pair.Recent().size(), 12u);
  EXPECT_EQ(pair.Recent().front(), RGB(19, 19, 19));
  pair.SetColour(TColourPair::Pen, RGB(15, 15, 15));
  EXPECT_EQ(pair.Recent().front(), RGB(15, 15, 15));
  EXPECT_EQ(std::count(pair.Recent().begin(), pair.Recent().end(), RGB(15, 15, 15)), 1);
}

// A thumbnail is the same for the same settings, and rendering one leaves the program's random
// sequence where it was.
TEST(GuideThumbnails, RenderingIsRepeatableAndLeavesTheRandomSequence) {
  TestApp();
  SetRandSeed(1234);
  TThumbSettings s;
  s.Pen = clRed;
  s.PenWidth = 3;
  const QImage a = RenderToolThumbnail("texlines", s), b = RenderToolThumbnail("texlines", s);
  EXPECT_EQ(a, b);
  EXPECT_EQ(RandSeed(), 1234u);
  // The stroke shows: the line's thumbnail has pen-coloured pixels.
  const QImage line = RenderToolThumbnail("line", s);
  bool red = false;
  for (int y = 0; y < line.height(); ++y)
    for (int x = 0; x < line.width(); ++x) red = red || line.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_TRUE(red);
}

// Every tool that draws on an empty picture shows its stroke in its thumbnail: a staged or
// centred tool's gesture fits it, and nothing is left blank (the spirograph refused a gesture
// longer than the picture's half, the spiral turned round a corner outside it).
TEST(GuideThumbnails, EveryDrawingToolShowsItsStroke) {
  TestApp();
  TThumbSettings s;
  s.Pen = clRed;
  s.PenWidth = 2;
  s.Brush = clBlue;
  for (const TToolText& t : ToolTexts()) {
    const std::string_view family = t.Family;
    if (family == "Colour" || family == "Distortion" || family == "Morph" || family == "Copy and clone") continue;
    if (std::string_view(t.Name) == "paintpick") continue;
    const QImage img = RenderToolThumbnail(t.Name, s);
    int drawn = 0, left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) != QColor(232, 232, 232)) {
          ++drawn;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_GE(drawn, img.width() * img.height() / 50) << t.Name;
    // The stroke spreads over the thumbnail rather than hiding in a corner.
    EXPECT_GE(std::max(right - left, bottom - top), img.width() / 2) << t.Name;
  }
}

TEST_F(Guide, ToolThumbnailsRenderOffTheWindowThreadAndARenewalCancels) {
  ShowActive();
  TToolPalette& p = *win->ToolPalette;
  TThumbnailRenderer& r = p.Renderer();
  ASSERT_TRUE(p.isVisible());
  // They start after the palette's first frame, and arrive one by one.
  ASSERT_TRUE(WaitFor([&] {
    for (const TToolText& t : ToolTexts())
      if (p.Thumbnail(t.Name).isNull()) return false;
    return true;
  }));
  EXPECT_EQ(r.RenderedOnWindowThread, 0);
  for (const TToolText& t : ToolTexts()) EXPECT_EQ(p.Thumbnail(t.Name).size(), QSize(ToolThumbSide, ToolThumbSide));
  // The buttons, made after the palette's first frame, show.
  EXPECT_TRUE(p.Button("line")->isVisible());
  EXPECT_GT(p.Button("line")->height(), 40);
  // A new pen colour renders anew; a second change while that runs cancels it.
  std::atomic<bool> hold{true};
  r.BeforeItem = [&](int, int) {
    while (hold) QThread::msleep(1);
  };
  win->Art().Canvas().Pen().SetColor(clBlue);
  p.RefreshThumbnails();
  EXPECT_TRUE(r.Busy(TThumbnailRenderer::Tools));
  const int cancelled = r.Cancelled;
  win->Art().Canvas().Pen().SetColor(clGreen);
  p.RefreshThumbnails();
  EXPECT_EQ(r.Cancelled, cancelled + 1);
  hold = false;
  ASSERT_TRUE(WaitFor([&] { return !r.Busy(TThumbnailRenderer::Tools); }));
  r.BeforeItem = nullptr;
  QApplication::processEvents();
  // Only the newest batch's results arrived: the line is green.
  const QImage line = p.Thumbnail("line");
  int blue = 0, green = 0;
  for (int y = 0; y < line.height(); ++y)
    for (int x = 0; x < line.width(); ++x) {
      blue += line.pixelColor(x, y) == QColor(0, 0, 255);
      green += line.pixelColor(x, y) == QColor(0, 128, 0);
    }
  EXPECT_EQ(blue, 0);
  EXPECT_GT(green, 10);
}

TEST_F(Guide, EffectThumbnailsAreCancelledWhenThePictureChanges) {
  TThumbnailRenderer& r = *win->EffectThumbnails;
  std::atomic<bool> hold{true};
  std::atomic<int> started{0};
  r.BeforeItem = [&](int, int) {
    ++started;
    while (hold) QThread::msleep(1);
  };
  win->RenderEffectThumbnails();
  ASSERT_TRUE(WaitFor([&] { return started > 0; }));
  int arrived = 0;
  QObject::connect(&r, &TThumbnailRenderer::Ready, [&] { ++arrived; });
  // A stroke on the picture cancels them.
  win->Art().Canvas().SetPixels(3, 3, clRed);
  win->Art().NotifyChanges();
  win->ArtView()->onPictureChanged();
  EXPECT_FALSE(r.Busy(TThumbnailRenderer::Effects));
  EXPECT_GE(r.Cancelled, 1);
  hold = false;
  r.BeforeItem = nullptr;
  QThread::msleep(50);
  QApplication::processEvents();
  EXPECT_EQ(arrived, 0);
  // Once the picture rests they come, for every effect, off the window's thread.
  ASSERT_TRUE(WaitFor([&] { return arrived == EffectCount(); }));
  EXPECT_EQ(r.RenderedOnWindowThread, 0);
  EXPECT_FALSE(win->Effects1->findChild<QAction*>("effect_3")->icon().isNull());
  // The effects window is not built for them; built later, its items take the thumbnails.
  EXPECT_FALSE(win->EffectsWindow.Built());
  win->ChooseEffect(3);
  EXPECT_FALSE(win->EffectsWindow->ETree->topLevelItem(0)->icon(0).isNull());
}

TEST_F(Guide, EffectsMenuOpensTheWindowWithTheEffectAndPreviewsIt) {
  QList<QAction*> effects;
  for (QAction* a : win->Effects1->findChildren<QAction*>())
    if (a->objectName().startsWith("effect_")) effects << a;
  ASSERT_EQ(effects.size(), EffectCount());
  TVorbelEffectsF& w = *win->EffectsWindow;
  auto* line = w.findChild<QLabel*>("EffectDescription");
  ASSERT_NE(line, nullptr);
  // Gaussian Blur reads the main bar only; Inference extrabar too; Rotate the centre.
  const struct {
    int index;
    bool extra, centre;
  } cases[] = {{3, false, false}, {14, true, false}, {15, false, true}, {3, false, false}};
  for (auto c : cases) {
    const size_t shown = host.shownWindows.size();
    win->Effects1->findChild<QAction*>(QStringLiteral("effect_%1").arg(c.index))->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.SelectedIndex(), c.index);
    EXPECT_EQ(line->text(), EffectDescription(c.index));
    EXPECT_EQ(w.extrabar->isEnabled(), c.extra) << c.index;
    EXPECT_EQ(w.cxbar->isEnabled(), c.centre) << c.index;
    EXPECT_EQ(w.EBar->value(), EffectsTable()[static_cast<size_t>(c.index)].Bar.Position);
    // The preview was shown, also when the bar was already where the effect starts it.
    EXPECT_GT(host.shownWindows.size(), shown) << c.index;
  }
  // The tree keeps its captions; its items tell their descriptions.
  QTreeWidgetItem* first = w.ETree->topLevelItem(0);
  EXPECT_EQ(first->text(0), "Contrast");
  EXPECT_EQ(first->toolTip(0), EffectDescription(0));
  // A bar tells its value.
  w.EBar->setValue(7);
  EXPECT_TRUE(w.EBar->toolTip().endsWith(": 7"));
}

TEST_F(Guide, HelpPagesComeFromTheTablesAndTheActions) {
  const auto rows = win->ShortcutRows();
  auto keysOf = [&](const QString& action) {
    for (const auto& [a, k] : rows)
      if (a == action) return k;
    return QString();
  };
  EXPECT_TRUE(keysOf("Tools > Choose Tool > Rectangle").contains("R"));
  EXPECT_TRUE(keysOf("Tools > Rectangle Selection").contains("S"));
  EXPECT_TRUE(keysOf("View > Zoom In").contains("Ctrl++"));
  // Generated, so a new action shows there at once.
  QAction* extra = win->Gadgets1->addAction("Extra Thing");
  extra->setShortcut(QKeySequence("Ctrl+Alt+J"));
  EXPECT_EQ(win->ShortcutRows().size(), rows.size() + 1);
  bool redo = false;
  for (const auto& [a, k] : rows) redo = redo || (a.endsWith("Redo") && k.contains("Ctrl+Y"));
  EXPECT_TRUE(redo);

  win->ShowHelp("tools");
  auto* text = win->findChild<QTextBrowser*>("HelpText");
  ASSERT_NE(text, nullptr);
  const QString tools = text->toPlainText();
  for (const TToolText& t : ToolTexts()) EXPECT_TRUE(tools.contains(ToolDescription(t))) << t.Name;
  win->ShowHelp("effects");
  const QString effects = text->toPlainText();
  for (int i = 0; i < EffectCount(); ++i) EXPECT_TRUE(effects.contains(EffectDescription(i))) << i;
  win->ShowHelp("shortcuts");
  EXPECT_TRUE(text->toPlainText().contains("Extra Thing"));
  // F1 opens the page of the window with focus.
  QAction* f1 = win->Help1->findChild<QAction*>("help_focus");
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->shortcut(), QKeySequence(Qt::Key_F1));
}

// The thumbnails beside the effects tree's items leave every caption whole, in the tree's own
// width: none is cut short to "Gaussian ...".
TEST_F(Guide, EffectThumbnailsLeaveTheTreesCaptionsWhole) {
  ShowActive();
  win->Effects1->findChild<QAction*>("effect_3")->trigger();
  TVorbelEffectsF& w = *win->EffectsWindow;
  QImage thumb(64, 40, QImage::Format_RGB32);
  thumb.fill(Qt::red);
  const QIcon icon(QPixmap::fromImage(thumb));
  for (QTreeWidgetItemIterator it(w.ETree); *it; ++it) (*it)->setIcon(0, icon);
  w.ETree->expandAll();
  QApplication::processEvents();
  // The widest item, indentation, thumbnail and caption, fits in the column, and the column in
  // what the tree shows or can scroll to.
  struct Tree : QTreeWidget {
    using QTreeWidget::sizeHintForColumn;
  };
  const int needed = static_cast<Tree*>(w.ETree)->sizeHintForColumn(0);
  EXPECT_LE(needed, w.ETree->columnWidth(0));
  EXPECT_LE(w.ETree->columnWidth(0), w.ETree->viewport()->width() + w.ETree->horizontalScrollBar()->maximum());
  // The tree keeps its place and size in the window.
  EXPECT_EQ(w.ETree->geometry(), QRect(16, 8, 161, 281));
}

// Undo and Redo name the step they would take back, but the shortcuts table names the commands.
TEST_F(Guide, ShortcutsTableNamesUndoAndRedoPlainly) {
  win->SelectTool("line");
  win->Art().MouseDown(mbLeft, {}, 10, 10);
  win->Art().MouseMove({}, 60, 40);
  win->Art().MouseUp(mbLeft, {}, 60, 40);
  win->SelectTool("line");
  win->Art().MouseDown(mbLeft, {}, 20, 10);
  win->Art().MouseUp(mbLeft, {}, 70, 40);
  win->UndoAction->trigger();
  ASSERT_TRUE(win->RedoAction->isEnabled());
  ASSERT_NE(win->UndoAction->text(), "&Undo");
  ASSERT_NE(win->RedoAction->text(), "&Redo");
  std::set<QString> names;
  for (const auto& [a, k] : win->ShortcutRows()) names.insert(a);
  EXPECT_TRUE(names.count("Edit > Undo")) << win->UndoAction->text().toStdString();
  EXPECT_TRUE(names.count("Edit > Redo")) << win->RedoAction->text().toStdString();
  for (const QString& n : names) {
    EXPECT_FALSE(n.startsWith("Edit > Undo ") || n.startsWith("Edit > Redo ")) << n.toStdString();
  }
}

// About Vorbel names every library the program is built with, with its licence.
TEST_F(Guide, AboutNamesEveryLibrary) {
  QString text;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        text = box->text();
        box->accept();
      }
  });
  win->ShowHelp("about");
  for (const char* library : {"Qt", "oneTBB", "libjpeg-turbo", "libpng", "libwebp", "libtiff", "giflib", "Little CMS",
                              "LZ4", "zlib", "Highway", "Exiv2", "FreeType", "Fontconfig"})
    EXPECT_TRUE(text.contains(library)) << library;
}

// In the window's first width the status hint is shortened with an ellipsis, never cut off in
// mid-word with the rest lost: the whole hint shows as its tooltip.
TEST_F(Guide, StatusHintShortensAndTellsItWhole) {
  ShowActive();
  win->resize(700, win->height());
  win->SelectTool("mbSplitWaste");
  QApplication::processEvents();
  auto* hint = dynamic_cast<TElidedLabel*>(win->StatusHint);
  ASSERT_NE(hint, nullptr);
  const QString whole = hint->text();
  ASSERT_GT(hint->fontMetrics().horizontalAdvance(whole), hint->width());
  EXPECT_TRUE(hint->ShownText().endsWith(QChar(0x2026))) << hint->ShownText().toStdString();
  const QPoint at = hint->rect().center();
  QHelpEvent help(QEvent::ToolTip, at, hint->mapToGlobal(at));
  QApplication::sendEvent(hint, &help);
  EXPECT_EQ(QToolTip::text(), whole);
  // Wide enough, it shows whole.
  win->resize(1500, win->height());
  QApplication::processEvents();
  EXPECT_EQ(hint->ShownText(), whole);
  EXPECT_LE(hint->minimumSizeHint().width(), 60);
}

// At first start the palette floats beside the window where the screen has room, and stays hidden
// where it has none (docked, it would squeeze the toolbar); then it shows as the user left it, and
// closing the window is no choice of the user's.
TEST(PaletteFirstPlace, BesideTheWindowWhereTheScreenHasRoomElseNowhere) {
  const QRect screen(0, 0, 1600, 1000), small(0, 0, 800, 500), window(124, 116, 700, 530);
  EXPECT_EQ(FirstPalettePlace(window, 300, 12, screen), QRect(836, 116, 300, 530));  // right
  // No room on the right: on the left.
  EXPECT_EQ(FirstPalettePlace(QRect(900, 116, 650, 530), 300, 12, screen), QRect(588, 116, 300, 530));
  // Scale 2 on that screen: neither side has room.
  EXPECT_TRUE(FirstPalettePlace(QRect(4, 32, 700, 460), 300, 12, small).isEmpty());
  EXPECT_TRUE(FirstPalettePlace(window, 300, 12, QRect(0, 0, 800, 600)).isEmpty());
}

TEST_F(Guide, PaletteKeepsTheUsersChoiceAcrossStarts) {
  // A first start on the small offscreen screen (800 pixels wide, the window 700): hidden, and
  // the toolbar keeps the window's whole width.
  QSettings().remove("view/toolPalette");
  QSettings().remove("window/state");
  win.reset();
  win = std::make_unique<TDravioF>();
  EXPECT_TRUE(win->ToolPalette->isHidden());
  ShowActive();
  EXPECT_TRUE(win->ToolPalette->isHidden());
  // A clean quit keeps the window's state: the next start finds it hidden there, no setting
  // written.
  win->close();
  ASSERT_TRUE(QSettings().contains("window/state"));
  EXPECT_FALSE(QSettings().contains("view/toolPalette"));
  win.reset();
  win = std::make_unique<TDravioF>();
  ShowActive();
  EXPECT_TRUE(win->ToolPalette->isHidden());
  // View > Tool Palette shows it, and the next start too.
  win->ToolPalette1->trigger();
  EXPECT_FALSE(win->ToolPalette->isHidden());
  win.reset();
  win = std::make_unique<TDravioF>();
  EXPECT_FALSE(win->ToolPalette->isHidden());
  ShowActive();
  win->ToolPalette1->trigger();
  EXPECT_TRUE(win->ToolPalette->isHidden());
  win.reset();
  win = std::make_unique<TDravioF>();
  EXPECT_TRUE(win->ToolPalette->isHidden());
  QSettings().remove("view/toolPalette");
  QSettings().remove("window/state");
}

// The window coming up shows the palette and writes nothing: the setting is the user's alone (a
// write then held up every start by a locked, synced settings file).
TEST_F(Guide, ShowingTheWindowWritesNoPaletteSetting) {
  QSettings().remove("view/toolPalette");
  win.reset();
  win = std::make_unique<TDravioF>();
  ShowActive();
  QApplication::processEvents();
  // (Shown where the screen has room beside the window, hidden on the small offscreen one.)
  const bool shown = win->ToolPalette->isVisible();
  EXPECT_FALSE(QSettings().contains("view/toolPalette"));
  win->ToolPalette1->trigger();
  EXPECT_EQ(QSettings().value("view/toolPalette", shown).toBool(), !shown);
  QSettings().remove("view/toolPalette");
}

// A palette that floats beside the window at first start waits for the window's first frame,
// then shows where it was told; told to hide meanwhile, it stays hidden.
TEST_F(Guide, FloatingPaletteShowsAfterTheWindowsFirstFrame) {
  for (const bool hideMeanwhile : {false, true}) {
    QMainWindow window;
    window.resize(300, 200);
    auto* palette = new TToolPalette(&window);
    window.addDockWidget(Qt::LeftDockWidgetArea, palette);
    const QRect at(window.x() + 320, window.y(), palette->minimumWidth(), 200);
    palette->FloatAfterFirstFrame(&window, [at] { return at; });
    palette->setVisible(true);  // as the later restoring of the palette's visibility does
    if (hideMeanwhile) palette->setVisible(false);
    EXPECT_TRUE(palette->isHidden());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (!hideMeanwhile) QTRY_VERIFY(palette->isVisible());
    QTest::qWait(30);
    if (hideMeanwhile) {
      EXPECT_TRUE(palette->isHidden());
      continue;
    }
    EXPECT_TRUE(palette->isFloating());
    EXPECT_EQ(palette->geometry().size(), at.size());
    EXPECT_EQ(window.size(), QSize(300, 200));  // the window keeps its own size
  }
}

// The eyedropper leaves no tool active (as the surface's pick does); the palette and the hint say
// so instead of showing the eyedropper still chosen.
TEST_F(Guide, AfterAPickThePaletteShowsNoToolActive) {
  win->SelectTool("paintpick");
  ASSERT_TRUE(win->ToolPalette->Button("paintpick")->isChecked());
  win->Art().MouseDown(mbLeft, {}, 10, 10);
  win->Art().MouseUp(mbLeft, {}, 10, 10);
  QApplication::processEvents();
  EXPECT_EQ(win->Art().Shape(), "");
  EXPECT_FALSE(win->ToolPalette->Button("paintpick")->isChecked());
  EXPECT_TRUE(win->StatusHint->text().startsWith("no tool"));
}

// F1 opens the page of the window in front: the effects window's is the effects page.
TEST_F(Guide, F1OpensThePageOfTheWindowInFront) {
  QAction* f1 = win->Help1->findChild<QAction*>("help_focus");
  ShowActive();
  f1->trigger();
  auto* page = win->findChild<QDialog*>("HelpPage");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->windowTitle().endsWith("Tools"));
  win->EffectsWindow->ShowEffects();
  win->EffectsWindow->activateWindow();
  QApplication::setActiveWindow(win->EffectsWindow);
  f1->trigger();
  EXPECT_TRUE(page->windowTitle().endsWith("Effects")) << page->windowTitle().toStdString();
}

// A tool button's tooltip starts with its own hint and names the tool once, thumbnail or not.
TEST_F(Guide, ToolButtonTipsNameTheirToolOnce) {
  const struct {
    QToolButton* button;
    const char* hint;
  } cases[] = {{win->btnRectangle, "Rectangle"}, {win->btnairbrush, "AirBrush"}, {win->btnLine, "Line"}};
  for (int round = 0; round < 2; ++round) {
    for (auto c : cases) {
      const QString tip = c.button->toolTip();
      EXPECT_TRUE(tip.startsWith(QStringLiteral("<b>%1</b>").arg(c.hint))) << tip.toStdString();
      EXPECT_EQ(tip.count(QStringLiteral("<b>")), 1) << tip.toStdString();
    }
    // Again once the thumbnails have come.
    ShowActive();
    ASSERT_TRUE(WaitFor([&] { return !win->ToolPalette->Thumbnail("rectangle").isNull(); }));
    QApplication::processEvents();
  }
}

// The list's items tell what the palette tells: title, description, thumbnail.
TEST_F(Guide, ListItemsShowThePalettesTooltips) {
  ShowActive();
  win->cboShapes->showPopup();
  QAbstractItemView* view = win->cboShapes->view();
  ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
  const QModelIndex star = view->model()->index(win->cboShapes->findText("star"), 0);
  view->scrollTo(star);
  QApplication::processEvents();
  const QPoint at = view->visualRect(star).center();
  QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), win->ToolPalette->ToolTip("star"));
  EXPECT_TRUE(QToolTip::text().contains("<b>Star</b>"));
  win->cboShapes->hidePopup();
}

// The colour pair lies below every other control of the side panel, also ones added after it.
TEST_F(Guide, ColourPairOverlapsNoSidePanelControl) {
  QApplication::processEvents();
  const QRect pair = win->ColourPair->geometry();
  for (QWidget* w : win->Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w != win->ColourPair && !w->geometry().isEmpty()) {
      EXPECT_FALSE(w->geometry().intersects(pair)) << w->metaObject()->className() << " at " << w->geometry().y();
    }
  }
}

// Settings seen lately come back from the cache: no thumbnail is rendered again for them.
TEST_F(Guide, ThumbnailsOfRecentSettingsComeFromTheCache) {
  ShowActive();
  TToolPalette& p = *win->ToolPalette;
  TThumbnailRenderer& r = p.Renderer();
  auto settle = [&] {
    p.RefreshThumbnails();
    return WaitFor([&] { return !r.Busy(TThumbnailRenderer::Tools) && !p.Thumbnail("zoomkeepbrush").isNull(); });
  };
  ASSERT_TRUE(WaitFor([&] { return p.Rendered >= 100 && !r.Busy(TThumbnailRenderer::Tools); }));
  win->Art().Canvas().Pen().SetColor(clBlue);
  ASSERT_TRUE(settle());
  const QImage blue = p.Thumbnail("line");
  win->Art().Canvas().Pen().SetColor(clGreen);
  ASSERT_TRUE(settle());
  const int rendered = p.Rendered;
  win->Art().Canvas().Pen().SetColor(clBlue);
  ASSERT_TRUE(settle());
  EXPECT_EQ(p.Rendered, rendered);
  EXPECT_EQ(p.Thumbnail("line"), blue);
}
