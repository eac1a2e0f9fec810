#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/DravioU.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/quick_backgrounds.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/VorbelQBU.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// The window reads and writes the presets file of the current directory: each test runs in a
// fresh temporary folder.
class BackgroundsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("vorbel_qbw_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    art.Picture().SetSize(6, 4);
  }
  void TearDown() override {
    win.reset();
    fs::current_path(old);
    fs::remove_all(dir);
    SetHost(nullptr);
  }
  void Create() {
    win = std::make_unique<TVorbelQBF>();
    win->SetDrawImage(&art);
  }
  static void WriteFile(const std::string& text) {
    std::ofstream f(PresetsFile, std::ios::binary);
    f << text;
  }
  static std::string ReadFile() {
    std::ifstream f(PresetsFile, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::vector<std::string> Captions() const {
    return {win->redradio->text().toStdString(), win->greenradio->text().toStdString(),
            win->blueradio->text().toStdString()};
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> v;
    for (int i = 0; i < win->qbpresets->count(); ++i) v.push_back(win->qbpresets->itemText(i).toStdString());
    return v;
  }
  // The preview's pixel, red first.
  TColor Preview(int x, int y) const { return art.PreviewBitmap().GetPixel(x, y); }
  void Choose(int index) {
    win->qbpresets->setCurrentIndex(index);
    win->qbpresetsClick();
  }

  THeadlessHost host;
  fs::path old, dir;
  TzelDrawImage art;
  std::unique_ptr<TVorbelQBF> win;
};

}  // namespace

TEST_F(BackgroundsWindow, LayoutAndStartingState) {
  Create();
  EXPECT_EQ(win->windowTitle(), "QuickBack");
  EXPECT_EQ(win->size(), QSize(217, 359));
  EXPECT_FALSE(win->isVisible());
  ASSERT_EQ(win->QBList->count(), QBFormulaCount);
  EXPECT_EQ(win->QBList->item(23)->text(), "Outblue");
  EXPECT_EQ(win->QBList->item(36)->text(), "XOr3Mod");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Prod", "Prod", "Prod"}));
  EXPECT_FALSE(win->redradio->isChecked() || win->greenradio->isChecked() || win->blueradio->isChecked());
  for (QScrollBar* b : {win->trkred, win->trkgreen, win->trkblue}) {
    EXPECT_EQ(b->minimum(), 0);
    EXPECT_EQ(b->maximum(), 255);
    EXPECT_EQ(b->value(), 0);
  }
  EXPECT_EQ(win->trkfactor->minimum(), 16);
  EXPECT_EQ(win->trkfactor->value(), 255);
  EXPECT_EQ(win->presetspop->actions().size(), 3);
  EXPECT_EQ(win->UpdateBackdrop1->text(), "&Update Backdrop");
  EXPECT_EQ(win->qbpresets->count(), 0);  // no presets file: empty, no message
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.errors.empty());
  // Opening renders nothing.
  win->show();
  EXPECT_EQ(art.PreviewBitmap().Width(), 0);
  win->hide();
}

TEST_F(BackgroundsWindow, ListClickSetsTheCheckedChannelAndRenders) {
  Create();
  // No radio button checked: no formula changes, the picture renders all the same.
  win->QBList->setCurrentRow(17);
  win->QBListClick();
  EXPECT_EQ(art.PreviewBitmap().Width(), 6);
  EXPECT_EQ(art.PreviewBitmap().Height(), 4);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Prod", "Prod", "Prod"}));
  EXPECT_EQ(Preview(5, 3), RGB(15, 15, 15));

  win->redradio->setChecked(true);
  win->QBList->setCurrentRow(2);  // Sub into the red channel (byte 0: blue)
  win->QBListClick();
  win->greenradio->setChecked(true);
  win->QBList->setCurrentRow(17);  // Inner
  win->QBListClick();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Sub", "Inner", "Prod"}));
  EXPECT_EQ(Preview(0, 1), RGB(0, 1, 255));

  // A radio button selects its channel's row without rendering.
  size_t shown = host.shownWindows.size();
  win->redradio->setChecked(true);
  win->redradioClick();
  EXPECT_EQ(win->QBList->currentRow(), 2);
  win->blueradioClick();
  EXPECT_EQ(win->QBList->currentRow(), 0);
  EXPECT_EQ(host.shownWindows.size(), shown);
}

TEST_F(BackgroundsWindow, BarsStoreTheirValueAndRender) {
  Create();
  win->trkred->setValue(40);
  EXPECT_EQ(win->State().RedValue, 40);
  EXPECT_EQ(Preview(5, 3), RGB(15, 15, 15 + 40));
  win->trkfactor->setValue(10);  // held at the bar's minimum
  EXPECT_EQ(win->State().Factor, 16);
  EXPECT_EQ(Preview(5, 3), RGB(15, 15, 15 + 40));
  win->trkfactor->setValue(64);
  win->trkblue->setValue(200);
  EXPECT_EQ(Preview(5, 3), RGB(15 + 200, 15, 15 + 40));
}

TEST_F(BackgroundsWindow, PresetsFromTheFile) {
  WriteFile(
      "zeta=1,1,1,1,1,1,16\r\nStripes=0,3,18,40,0,200,300,9\nno separator\nCut=Name=0,0,0,0,0,0,16\n"
      "Short=17,2\n");
  Create();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Cut", "", "Short", "Stripes", "zeta"}));
  EXPECT_EQ(win->qbpresets->currentIndex(), -1);

  Choose(3);  // Stripes: factor 300 puts 44 in force, the eighth field is ignored
  EXPECT_EQ(win->trkred->value(), 40);
  EXPECT_EQ(win->trkblue->value(), 200);
  EXPECT_EQ(win->trkfactor->value(), 44);
  EXPECT_EQ(win->State().Factor, 44);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Prod", "Xor", "Outer"}));
  EXPECT_EQ(Preview(5, 3), RGB(5 + 200, 5 ^ 3, 15 + 40));
  EXPECT_TRUE(host.messages.empty());

  Choose(1);  // no "=": nothing happens, nothing said
  EXPECT_TRUE(host.messages.empty());
  Choose(0);  // a name with "=" cannot be applied
  Choose(2);  // too few fields: the first two are in force, captions change only later
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Error in Presets", "Error in Presets"}));
  EXPECT_EQ(win->State().RedFormula, 17);
  EXPECT_EQ(win->State().GreenFormula, 2);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Prod", "Xor", "Outer"}));
  // Reading changes nothing in the file.
  EXPECT_EQ(ReadFile().substr(0, 20), "zeta=1,1,1,1,1,1,16\r");
}

TEST_F(BackgroundsWindow, AddUpdateAndDeleteRewriteTheFile) {
  WriteFile("b=1,1,1,1,1,1,16\r\n");
  Create();
  win->trkred->setValue(40);
  win->trkfactor->setValue(64);

  host.answers = {std::string("Stripes"), std::nullopt, std::string(""), std::string("a=b")};
  win->AddBackdrop1Click();  // added in alphabetical order
  win->AddBackdrop1Click();  // Cancel: nothing
  win->AddBackdrop1Click();  // empty: nothing
  win->AddBackdrop1Click();  // "=" would cut the name: refused
  ASSERT_EQ(host.prompts.size(), 4u);
  EXPECT_EQ(host.prompts[0].caption, "Vorbel Quick Backdrops");
  EXPECT_EQ(host.prompts[0].prompt, "Enter Name:");
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"b", "Stripes"}));
  EXPECT_EQ(ReadFile(), "b=1,1,1,1,1,1,16\r\nStripes=0,0,0,40,0,0,64\r\n");

  host.messages.clear();
  win->UpdateBackdrop1Click();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"No item selected!"}));

  // Update keeps the entry's place; Cancel keeps the old name with the new values.
  win->qbpresets->setCurrentIndex(0);
  win->trkgreen->setValue(7);
  host.answers = {std::string("zz")};
  win->UpdateBackdrop1Click();
  EXPECT_EQ(host.prompts.back().answer, std::optional<std::string>("zz"));
  EXPECT_EQ(ReadFile(), "zz=0,0,0,40,7,0,64\r\nStripes=0,0,0,40,0,0,64\r\n");
  win->trkblue->setValue(9);
  host.answers = {std::nullopt};
  win->UpdateBackdrop1Click();
  EXPECT_EQ(ReadFile(), "zz=0,0,0,40,7,9,64\r\nStripes=0,0,0,40,0,0,64\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"zz", "Stripes"}));

  // An add before the selected entry keeps the selection on it.
  win->qbpresets->setCurrentIndex(1);
  host.answers = {std::string("Alpha")};
  win->AddBackdrop1Click();
  EXPECT_EQ(win->qbpresets->currentIndex(), 2);
  win->DeleteBackdrop1Click();
  EXPECT_EQ(ReadFile(), "Alpha=0,0,0,40,7,9,64\r\nzz=0,0,0,40,7,9,64\r\n");
  EXPECT_EQ(win->qbpresets->currentIndex(), -1);
  win->DeleteBackdrop1Click();  // none selected: nothing
  EXPECT_EQ(win->qbpresets->count(), 2);

  // The file is read again by a new window.
  win.reset();
  Create();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Alpha", "zz"}));
  EXPECT_TRUE(host.errors.empty());
}

// A presets file that cannot be read is reported at creation and then left alone; a failed
// write is reported and the window keeps its list.
TEST_F(BackgroundsWindow, UnreadableFileIsReportedAndKept) {
  fs::create_directory(PresetsFile);
  Create();
  ASSERT_EQ(host.errors.size(), 1u);
  host.answers = {std::string("New")};
  win->AddBackdrop1Click();
  EXPECT_EQ(host.errors.size(), 2u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"New"}));
  EXPECT_TRUE(fs::is_directory(PresetsFile));
}

// Writing into a folder that no longer exists fails for every user, root included.
TEST_F(BackgroundsWindow, FailedWriteIsReported) {
  fs::create_directory(dir / "gone");
  fs::current_path(dir / "gone");
  Create();
  fs::remove(dir / "gone");
  host.answers = {std::string("New")};
  win->AddBackdrop1Click();
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"New"}));
  EXPECT_EQ(win->qbpresets->currentIndex(), -1);
}

// The main window creates the window hidden with its surface; the toolbar button shows it.
TEST_F(BackgroundsWindow, ShownByTheMainWindowsButton) {
  WriteFile("Stripes=0,3,18,40,0,200,64\r\n");
  TDravioF main;
  ASSERT_NE(main.BackgroundsWindow, nullptr);
  EXPECT_EQ(main.BackgroundsWindow->DrawImage(), &main.Art());
  EXPECT_FALSE(main.BackgroundsWindow->isVisible());
  EXPECT_EQ(main.BackgroundsWindow->qbpresets->count(), 1);
  main.btnBackgroundClick();
  EXPECT_EQ(host.shownWindows, (std::vector<TToolWindow>{TToolWindow::Backgrounds}));
  main.ShowToolWindow(TToolWindow::Backgrounds);
  EXPECT_TRUE(main.BackgroundsWindow->isVisible());
  main.BackgroundsWindow->qbpresets->setCurrentIndex(0);
  main.BackgroundsWindow->qbpresetsClick();
  EXPECT_EQ(main.Art().PreviewBitmap().Width(), main.Art().Picture().Width());
  EXPECT_EQ(main.Art().PreviewBitmap().GetPixel(5, 3), RGB(205, 6, 55));
}
