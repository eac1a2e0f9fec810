// File > Batch…: a script over a folder of pictures in the background.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BatchDialog.h"
#include "cli/runner.h"
#include "qt_app.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder, named after the process id, with three 40 by 30 pictures and one
// broken file in "in". The pictures are made in-process with RunScript, while the dialog under
// test is pointed at the built vorbel-script program.
class BatchDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    dir = fs::temp_directory_path() / ("vorbel-batchdialog-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    for (const char* name : {"a", "b", "c"}) {
      std::ostringstream out, err;
      ASSERT_EQ(
          script::RunScript("picture 40 30\neffect 5 ebar=80\nuse\nsave " + (dir / "in" / name).string() + ".png\n", {},
                            out, err),
          script::ExitOk);
    }
    // Matches *.png like the others, so it counts as an input, but it fails when the batch reaches
    // it.
    std::ofstream(dir / "in" / "broken.png") << "not a picture";
    std::ofstream(dir / "half.vs") << "scale 50%\n";
    d = std::make_unique<TBatchDialog>(nullptr);
    d->Runner = QString(VORBEL_BINARY_DIR) + "/vorbel-script";
    d->ScriptPath->setText(QString::fromStdString((dir / "half.vs").string()));
    d->Folder->setText(QString::fromStdString((dir / "in").string()));
    d->Pattern->setText("*.png");
  }
  void TearDown() override {
    d.reset();
    fs::remove_all(dir);
  }
  // Starts the batch and waits for its end.
  bool RunToEnd() {
    // OnFinished is set before Start, so an end that comes early is not missed. A refused Start
    // returns at once, as nothing would quit the loop. After 20 seconds the timer quits it
    // instead, and a batch still running then gives false.
    QEventLoop loop;
    d->OnFinished = [&] { loop.quit(); };
    if (!d->Start()) return false;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return !d->Running();
  }
  fs::path dir;
  std::unique_ptr<TBatchDialog> d;
};

}  // namespace

TEST_F(BatchDialog, AFolderWithAPatternGoesToTheOutputFolderAndFailuresAreListed) {
  EXPECT_EQ(d->Inputs().size(), 4);
  d->OutDir->setText(QString::fromStdString((dir / "out").string()));
  d->Format->setCurrentIndex(d->Format->findText("JPEG"));
  d->Name->setText("{n}-{name}");
  ASSERT_TRUE(RunToEnd()) << d->Summary->toPlainText().toStdString();
  EXPECT_EQ(d->Progress->value(), 4);  // pictures done, the failed one too
  const std::string summary = d->Summary->toPlainText().toStdString();
  EXPECT_NE(summary.find("broken.png: "), std::string::npos) << summary;
  EXPECT_NE(summary.find("3 written, 1 failed, 0 skipped"), std::string::npos) << summary;
  // {n} counts inputs, not written files: broken.png takes number 3, so c becomes 4-c.jpg.
  for (const char* name : {"1-a.jpg", "2-b.jpg", "4-c.jpg"}) EXPECT_TRUE(fs::exists(dir / "out" / name)) << name;
}

TEST_F(BatchDialog, TheOriginalsAreReplacedOnlyWhenAskedAndConfirmed) {
  // The listed file takes the place of the folder and pattern from SetUp: the last run reports 1
  // written and 0 failed, although broken.png is still in the folder.
  d->Files->addItem(QString::fromStdString((dir / "in" / "a.png").string()));
  d->OutDir->setText(QString::fromStdString((dir / "in").string()));
  const auto before = fs::file_size(dir / "in" / "a.png");
  EXPECT_FALSE(d->Start());
  EXPECT_NE(d->Summary->toPlainText().indexOf("Replace the originals"), -1);
  d->Replace->setChecked(true);
  bool asked = false;
  // Ticking Replace is not enough: a false answer here makes Start return false and leaves the
  // file's size unchanged.
  d->ConfirmReplace = [&] {
    asked = true;
    return false;
  };
  EXPECT_FALSE(d->Start());
  EXPECT_TRUE(asked);
  EXPECT_EQ(fs::file_size(dir / "in" / "a.png"), before);
  d->ConfirmReplace = [] { return true; };
  ASSERT_TRUE(RunToEnd());
  EXPECT_NE(d->Summary->toPlainText().indexOf("1 written, 0 failed"), -1) << d->Summary->toPlainText().toStdString();
  // The script halves the picture to 20 by 15, so a smaller file shows that the original was
  // overwritten.
  EXPECT_LT(fs::file_size(dir / "in" / "a.png"), before);
}
