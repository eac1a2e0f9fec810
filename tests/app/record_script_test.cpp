// Tools > Record Script: a painting made through the window's own events, recorded, replayed
// headless by vorbel-script's runner to the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/DravioU.h"
#include "app/RecordScript.h"
#include "app/SurfaceView.h"
#include "cli/runner.h"
#include "controls/zelDrawText.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/random.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/VorbelEffectsU.h"
#include "toolwindows/VorbelQBU.h"
#include "tests/platform/text_helpers.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// The window's host as recording sees it: a clock that runs on by itself.
struct TRunningClock : THeadlessHost {
  uint32_t GetTickCount() override { return tick += 13; }
};

class RecordScript : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    SetRandSeed(777);
    win = std::make_unique<TDravioF>();
    dir = fs::temp_directory_path() / ("vorbel-record-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    win.reset();
    fs::remove_all(dir);
    SetHost(nullptr);
  }
  // A mouse event on the view at the middle of picture pixel p.
  void Send(QEvent::Type type, TPoint p, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    TSurfaceView& view = *win->ArtView();
    const QPointF pos = QRectF(view.PictureToDevice(TRect{p.X, p.Y, p.X + 1, p.Y + 1})).center();
    QMouseEvent e(type, pos, view.mapToGlobal(pos), button, held, mods);
    QApplication::sendEvent(&view, &e);
  }
  void Drag(std::initializer_list<TPoint> points, Qt::MouseButton b = Qt::LeftButton,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    auto p = points.begin();
    Send(QEvent::MouseButtonPress, *p, b, b, mods);
    for (++p; p != points.end(); ++p) Send(QEvent::MouseMove, *p, Qt::NoButton, b, mods);
    Send(QEvent::MouseButtonRelease, *(points.end() - 1), b, Qt::NoButton, mods);
  }
  void Effect(const char* caption, int bar) {
    TVorbelEffectsF* fx = win->EffectsWindow;
    auto found = fx->ETree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << caption;
    fx->ETree->setCurrentItem(found.first());
    fx->EListClick();
    fx->EBar->setValue(bar);
  }
  std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  TRunningClock host;
  std::unique_ptr<TDravioF> win;
  fs::path dir;
};

}  // namespace

TEST_F(RecordScript, APaintingReplaysHeadlessToTheBytesTheWindowShowed) {
  TRecordScript& rec = *win->RecordScript;
  TzelDrawImage& art = win->Art();
  EXPECT_EQ(rec.Action->text(), "Record Script");
  host.tick = 5000;
  rec.Action->trigger();
  EXPECT_TRUE(rec.Recording());
  EXPECT_EQ(rec.Action->text(), "Stop Recording…");
  EXPECT_EQ(rec.Status->text(), "Recording · 0 steps");

  // A background, then tools of several families, with their settings changed as they go.
  win->BackgroundsWindow->redradio->setChecked(true);
  win->BackgroundsWindow->QBList->setCurrentRow(5);
  win->BackgroundsWindow->QBListClick();
  win->BackgroundsWindow->trkfactor->setValue(90);
  win->PreviewWindow->btnUse->click();
  art.Canvas().Pen().SetColor(RGB(10, 120, 200));
  art.Canvas().Pen().SetWidth(4);
  win->SelectTool("freehand");
  Drag({{10, 10}, {20, 14}, {35, 30}, {60, 33}, {80, 70}});
  Send(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);  // no button: not recorded
  win->SelectTool("star");
  art.Canvas().Brush().SetColor(RGB(240, 200, 40));
  Drag({{120, 40}, {180, 100}}, Qt::LeftButton, Qt::ShiftModifier);
  win->SelectTool("airbrush");
  Drag({{30, 150}, {40, 160}, {55, 170}, {60, 190}});
  win->SelectTool("zoombrush");
  Drag({{150, 150}, {160, 155}, {170, 175}});
  win->SelectTool("texrects");
  Drag({{200, 200}, {240, 240}});
  win->SelectTool("floodfill");
  Drag({{250, 5}}, Qt::RightButton);
  // Effects: bars moved twice, Use; a noise preview left unused.
  Effect("Smooth", 2);
  win->EffectsWindow->EBar->setValue(3);
  win->PreviewWindow->btnUse->click();
  Effect("Gaussian Blur", 1);
  win->PreviewWindow->btnUse->click();
  // Edit and Image commands.
  win->MirrorRightClick();
  win->RotateRightClick();
  // A selection drawn with the tool, copied, pasted and dragged before it is put down.
  win->btnSelectClick();
  Drag({{5, 5}, {30, 20}, {60, 40}});
  win->CopyClick();
  win->PasteClick();
  Drag({{10, 10}, {60, 80}, {110, 130}});
  win->SelectTool("line");
  Drag({{0, 255}, {255, 128}});
  // Text stamped by the overlay's Paint.
  win->zelDrawText1->move(30, 60);
  win->zelDrawText1->SetCaption("Vorbel");
  win->zelDrawText1PaintReQuest(*win->zelDrawText1);
  // Undo and redo.
  win->UndoAction->trigger();
  win->UndoAction->trigger();
  win->RedoAction->trigger();
  QApplication::processEvents();
  EXPECT_NE(rec.Status->text(), "Recording · 0 steps");

  const fs::path file = dir / "painting";  // the extension is added
  int asked = 0;
  rec.ChooseFile = [&] {
    // A folder that cannot be written first: the recording stays and the question comes again.
    return QString::fromStdString(++asked == 1 ? "/proc/no-such-folder/painting.vs" : file.string());
  };
  rec.Action->trigger();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_FALSE(rec.Recording());
  EXPECT_EQ(rec.Action->text(), "Record Script");
  EXPECT_TRUE(rec.Status->isHidden());
  const std::string script = ReadFile(dir / "painting.vs");
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(script.find("move 100 100"), std::string::npos) << script;

  script::TRunOptions o;
  TBitmap replayed;
  o.FinalPicture = &replayed;
  std::ostringstream out, err;
  ASSERT_EQ(script::RunScript(script, o, out, err), script::ExitOk) << err.str() << out.str();
  EXPECT_TRUE(vorbel::testing::SamePixels(replayed, art.Picture())) << script;
}

TEST_F(RecordScript, CancellingTheFileKeepsRecording) {
  TRecordScript& rec = *win->RecordScript;
  rec.Toggle();
  win->SelectTool("line");
  Drag({{1, 1}, {50, 50}});
  rec.ChooseFile = [] { return QString(); };
  rec.Toggle();
  EXPECT_TRUE(rec.Recording());
  // The clock runs between the events: each comes after its wait.
  EXPECT_NE(rec.Text().find("\ndown 1 1\nwait 13\nmove 50 50\nwait 13\nup 50 50\n"), std::string::npos) << rec.Text();
}
