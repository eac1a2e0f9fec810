// Pictures in and out of the main window: the system clipboard, dropped files, Open Recent, the
// command line, the save quality question and the picture dialogs' filters.
#include <gtest/gtest.h>

#include <tuple>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QAbstractButton>
#include <QMimeData>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QSlider>
#include <QSettings>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/DravioU.h"
#include "app/KeepMetadata.h"
#include "app/Preferences.h"
#include "app/QtHost.h"
#include "app/SaveQualityDialog.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codecs.h"
#include "platform/host.h"
#include "platform/picture_io.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// The headless host, answering the quality question as told and counting it.
class TQualityHost : public THeadlessHost {
 public:
  // Records the question before answering it, so a cancelled one counts too. With no answer set it
  // returns false and leaves quality and lossless as the caller passed them.
  bool ChooseSaveQuality(bool webp, const TBitmap&, int& quality, bool& lossless) override {
    asked.push_back({webp, quality});
    if (!answer) return false;
    quality = *answer;
    lossless = false;
    return true;
  }
  // Stays in force for later questions until a test changes it; reset() makes the host cancel.
  std::optional<int> answer = 90;
  struct Ask {
    bool webp;
    // The quality passed in, noted before the answer overwrites it.
    int offered;
  };
  std::vector<Ask> asked;
};

// Gives each test a fresh window on a headless host, with an empty folder and settings of its own.
// Calls that open a modal box block until it closes, so a test queues Answer() or fills
// host.answers before it triggers the action.
class Exchange : public ::testing::Test {
 public:
  void SetUp() override {
    TestApp();
    // Settings of this process's own: CTest runs the tests side by side.
    QCoreApplication::setOrganizationName(QString("vorbel-test-%1").arg(::getpid()));
    // The tests of one process share this store, and a process id can come round again, so
    // whatever is left there is cleared before the window is built.
    QSettings().clear();
    SetHost(&host);
    dir = fs::temp_directory_path() / ("vorbel_exchange_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Built last, so that its constructor already finds the cleared settings and this host.
    win = std::make_unique<TDravioF>();
  }
  void TearDown() override {
    // An Answer() whose box never came is still queued as a timer. It runs out here, finds no
    // modal box and does nothing, instead of clicking a box of the next test.
    QCoreApplication::processEvents();
    // The window goes while the host is still set; the host is a member of this fixture and must
    // not stay registered once the fixture is destroyed.
    win.reset();
    SetHost(nullptr);
    fs::remove_all(dir);
    const std::string settings = QSettings().fileName().toStdString();
    // With an error code, a settings file that was never written or a folder still in use is
    // passed over instead of throwing.
    std::error_code ec;
    fs::remove(settings, ec);
    fs::remove(fs::path(settings).parent_path(), ec);  // the folder, when it is empty
  }
  // Only builds the path; nothing is created, so tests also use it for names that must not exist.
  std::string File(const std::string& name) { return (dir / name).string(); }
  // A picture file of one colour, in the format of its extension.
  std::string Picture(const std::string& name, int w, int h, TColor c) {
    // The colour survives exactly only in a lossless format. The one test that reads a pixel back
    // uses a PNG; those with other formats look at the size or the name.
    TBitmap b(w, h, pf24bit);
    b.Canvas().Brush().SetColor(c);
    b.Canvas().FillRect(TRect{0, 0, w, h});
    SavePicture(File(name), b, 95);
    return File(name);
  }
  // Press, drag and release through the same calls the view would make. It leaves the picture
  // modified, which is what makes the next paste, open or drop ask.
  void Draw() {
    TzelDrawImage& a = win->Art();
    a.SetShape("rectangle");
    a.MouseDown(mbLeft, {}, 20, 20);
    a.MouseMove({}, 50, 50);
    a.MouseUp(mbLeft, {}, 50, 50);
  }
  // Answers the next unsaved-changes box.
  void Answer(QMessageBox::StandardButton b) {
    // The zero timer cannot fire before control returns to an event loop, and the next one is the
    // box's own. Hence Answer() comes before the call that opens the box, and b is captured by
    // value because this function has returned by then.
    QTimer::singleShot(0, [b] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->button(b)->click();
    });
  }
  // A missing or shorter file leaves NUL characters in the result, so a comparison fails without
  // any reading past the end.
  static std::string Head(const std::string& path, size_t n = 4) {
    std::ifstream f(path, std::ios::binary);
    std::string s(n, '\0');
    f.read(s.data(), static_cast<std::streamsize>(n));
    return s;
  }
  // Declared before win, so it is destroyed after it: members go in reverse order.
  TQualityHost host;
  fs::path dir;
  std::unique_ptr<TDravioF> win;
};

// Red tells the column and green the row, so a shifted or flipped copy shows. Needs at least 3
// columns; past 13 columns or 9 rows the values would wrap beyond 255.
QImage Checker(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgba(x * 20, y * 30, 100, 255));
  img.setPixel(1, 0, qRgba(0, 0, 0, 0));      // transparent: white
  img.setPixel(2, 0, qRgba(200, 0, 0, 128));  // half: over white
  return img;
}

}  // namespace

TEST_F(Exchange, PasteAsNewPictureTakesTheSystemClipboardOverWhite) {
  EXPECT_EQ(win->PasteAsNewAction->shortcut(), QKeySequence("Ctrl+Shift+V"));
  QApplication::clipboard()->clear();
  win->PasteAsNewAction->trigger();
  // An assertion that stops the test, because the next line indexes the list.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "The clipboard holds no picture.");
  const int w0 = win->Art().Picture().Width();

  QApplication::clipboard()->setImage(Checker(7, 5));
  win->PasteAsNewAction->trigger();
  const TBitmap& pic = win->Art().Picture();
  ASSERT_EQ(pic.Width(), 7);
  ASSERT_EQ(pic.Height(), 5);
  EXPECT_EQ(pic.GetPixel(0, 0), RGB(0, 0, 100));
  EXPECT_EQ(pic.GetPixel(1, 0), clWhite);
  // Alpha 128 over white: red is 200 * 128/255 + 255 * 127/255, about 227; green and blue are 0 +
  // 127.
  EXPECT_EQ(pic.GetPixel(2, 0), RGB(227, 127, 127));
  // The last column and row: 6 * 20 = 120 and 4 * 30 = 120, so nothing was cut off or turned
  // round.
  EXPECT_EQ(pic.GetPixel(6, 4), RGB(120, 120, 100));
  // A pasted picture belongs to no file and counts as unsaved, unlike one that was opened.
  EXPECT_TRUE(win->FileName().empty());
  EXPECT_TRUE(win->Art().Modified());
  EXPECT_EQ(win->Art().UndoName(), "Paste as New Picture");
  win->Art().Undo();
  EXPECT_EQ(win->Art().Picture().Width(), w0);

  // Unsaved changes are asked about first; Cancel keeps the picture.
  Draw();
  Answer(QMessageBox::Cancel);
  win->PasteAsNewAction->trigger();
  EXPECT_EQ(win->Art().Picture().Width(), w0);
}

TEST_F(Exchange, PasteAsNewPictureReadsWebpTiffAndCopiedFiles) {
  // Encoded WebP and TIFF, which Qt itself does not decode here.
  TBitmap b(9, 4, pf24bit);
  b.Canvas().Brush().SetColor(RGB(10, 120, 230));
  b.Canvas().FillRect(TRect{0, 0, 9, 4});
  for (auto [type, kind] : {std::pair{"image/webp", TPictureKind::Webp}, std::pair{"image/tiff", TPictureKind::Tiff}}) {
    // Encoded without loss, so that the colour can be compared exactly after decoding.
    const std::vector<uint8_t> bytes = EncodePicture(kind, b, 90, true);
    // Has no parent and is not deleted here: the clipboard takes ownership in setMimeData(), so
    // each pass needs a new object.
    auto* mime = new QMimeData;
    mime->setData(type, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(mime);
    // The first pass starts from an untouched picture and gets no question; the second finds the
    // paste of the first still unsaved.
    if (win->Art().Modified()) Answer(QMessageBox::Discard);
    win->PasteAsNewAction->trigger();
    ASSERT_EQ(win->Art().Picture().Width(), 9) << type;
    EXPECT_EQ(win->Art().Picture().GetPixel(4, 2), RGB(10, 120, 230)) << type;
    EXPECT_EQ(win->Art().UndoName(), "Paste as New Picture") << type;
    EXPECT_TRUE(win->FileName().empty()) << type;
  }
  // A file copied in a file manager opens as if dropped, after the unsaved-changes question;
  // names that are no picture, or not local, are passed over.
  const std::string png = Picture("copied.png", 13, 6, clLime);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is used.
  std::ofstream(File("notes.txt")) << "no picture";
  for (const char* format : {"x-special/gnome-copied-files", "text/uri-list"}) {
    // In the second pass this takes back the open of the first; otherwise the width would already
    // be 13 and the check after Cancel would fail. The drawing then gives the question something
    // to ask about.
    win->Art().Undo();
    Draw();
    auto* mime = new QMimeData;
    // The text file stands before the picture, so code that simply took the first name would fail
    // here.
    const QString uris = QUrl::fromLocalFile(QString::fromStdString(File("notes.txt"))).toString() + "\n" +
                         QUrl::fromLocalFile(QString::fromStdString(png)).toString() + "\n";
    if (std::string(format) == "text/uri-list")
      mime->setUrls({QUrl("https://example.invalid/a.png"),
                     QUrl::fromLocalFile(QString::fromStdString(File("notes.txt"))),
                     QUrl::fromLocalFile(QString::fromStdString(png))});
    else mime->setData(format, ("copy\n" + uris).toUtf8());
    QApplication::clipboard()->setMimeData(mime);
    // The same clipboard contents are pasted twice: Cancel must leave them usable for the second
    // try.
    Answer(QMessageBox::Cancel);
    win->PasteAsNewAction->trigger();
    EXPECT_NE(win->Art().Picture().Width(), 13) << format;
    Answer(QMessageBox::Discard);
    win->PasteAsNewAction->trigger();
    EXPECT_EQ(win->Art().Picture().Width(), 13) << format;
    EXPECT_EQ(win->FileName(), png) << format;
    EXPECT_FALSE(win->Art().Modified()) << format;
  }
}

TEST_F(Exchange, TheSaveDialogKeepsMetadataUnlessTurnedOff) {
  EXPECT_TRUE(prefs::KeepMetadata());  // on by default
  QFileDialog dlg;
  // A native dialog has no Qt child widgets, so there would be no layout to put the box in and
  // nothing for findChild() to find.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  AddKeepMetadataBox(dlg);
  auto* box = dlg.findChild<QCheckBox*>("keepMetadata");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Keep metadata");
  EXPECT_TRUE(box->isChecked());
  // The preference changes with the tick itself: this dialog is never shown or accepted.
  box->setChecked(false);
  EXPECT_FALSE(prefs::KeepMetadata());
  EXPECT_FALSE(QSettings().value("save/keepMetadata").toBool());
  QFileDialog again;
  again.setOption(QFileDialog::DontUseNativeDialog, true);
  AddKeepMetadataBox(again);
  EXPECT_FALSE(again.findChild<QCheckBox*>("keepMetadata")->isChecked());
}

TEST_F(Exchange, CopyPicturePutsTheWholePictureOnTheClipboardAndTheHostReadsItBack) {
  Draw();
  win->CopyPictureAction->trigger();
  QImage img = QApplication::clipboard()->image();
  const TBitmap& pic = win->Art().Picture();
  ASSERT_EQ(img.size(), QSize(pic.Width(), pic.Height()));
  // An untouched corner, the rectangle's start, a point on its top edge and its end. QRgb holds
  // red in the high byte, so RGB(10, 120, 230) must read 0x0A78E6; the mask drops the alpha.
  for (TPoint p : {TPoint{0, 0}, TPoint{20, 20}, TPoint{35, 20}, TPoint{50, 50}})
    EXPECT_EQ(img.pixel(p.X, p.Y) & 0xFFFFFF,
              static_cast<QRgb>((GetRValue(pic.GetPixel(p.X, p.Y)) << 16) | (GetGValue(pic.GetPixel(p.X, p.Y)) << 8) |
                                GetBValue(pic.GetPixel(p.X, p.Y))));
  // What the Blend effect gets: the system clipboard's picture, transparency over white.
  QApplication::clipboard()->setImage(Checker(7, 5));
  // The real host is used directly and not registered with SetHost(), so the window keeps the
  // headless one.
  TQtHost qt;
  ASSERT_TRUE(qt.ClipboardHasBitmap());
  TBitmap b;
  ASSERT_TRUE(qt.ClipboardGetBitmap(b));
  EXPECT_EQ(b.Width(), 7);
  EXPECT_EQ(b.GetPixel(1, 0), clWhite);
  EXPECT_EQ(b.GetPixel(2, 0), RGB(227, 127, 127));
}

TEST_F(Exchange, DroppedFilesOpenTheFirstAfterTheUnsavedChangesQuestion) {
  // The different widths, 31 and 5, tell which of the two files was opened.
  const std::string png = Picture("dropped.png", 31, 17, clLime), bmp = Picture("other.bmp", 5, 5, clRed);
  QMimeData mime;
  mime.setUrls({QUrl("https://example.invalid/x.png"), QUrl::fromLocalFile(QString::fromStdString(png)),
                QUrl::fromLocalFile(QString::fromStdString(bmp))});
  // Plays the two events a drag delivers and stops after a refused enter, as no drop would follow.
  // True means only that the drag was accepted, not that a picture opened. sendEvent() returns
  // after the handler is done and does not take ownership, so the events can live on the stack.
  auto drop = [&](const QMimeData& m) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win.get(), &dropped);
    return true;
  };
  Draw();
  Answer(QMessageBox::Cancel);
  ASSERT_TRUE(drop(mime));
  EXPECT_NE(win->Art().Picture().Width(), 31);
  Answer(QMessageBox::Discard);
  ASSERT_TRUE(drop(mime));
  EXPECT_EQ(win->Art().Picture().Width(), 31);
  EXPECT_EQ(win->Art().Picture().GetPixel(3, 3), clLime);
  EXPECT_EQ(win->FileName(), png);
  EXPECT_FALSE(win->Art().Modified());

  // Only remote names: not taken.
  QMimeData remote;
  remote.setUrls({QUrl("https://example.invalid/x.png")});
  EXPECT_FALSE(drop(remote));
  // A file that is no picture: the error box, the picture kept.
  std::ofstream(File("broken.png")) << "not a picture";
  QMimeData broken;
  broken.setUrls({QUrl::fromLocalFile(QString::fromStdString(File("broken.png")))});
  // No Answer() is needed: the picture opened above is unmodified, so no question comes first.
  ASSERT_TRUE(drop(broken));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("Not a valid PNG picture"), std::string::npos) << host.errors[0];
  EXPECT_EQ(win->Art().Picture().Width(), 31);
}

TEST_F(Exchange, OpenRecentKeepsTheLastTenAndDropsMissingOnes) {
  std::vector<std::string> files;
  // Each width is 10 plus the index, so the width alone identifies the file: p11.bmp is 21 wide.
  for (int i = 0; i < 12; ++i) files.push_back(Picture("p" + std::to_string(i) + ".bmp", 10 + i, 8, clBlue));
  for (const std::string& f : files) win->OpenFile(f);
  QStringList recent = TDravioF::RecentFiles();
  // Twelve opened, so the list runs from files[11] down to files[2]: ten names, the two oldest
  // pushed out.
  ASSERT_EQ(recent.size(), TDravioF::MaxRecentFiles);
  EXPECT_EQ(recent.front().toStdString(), files[11]);
  EXPECT_EQ(recent.back().toStdString(), files[2]);
  // Opening one again moves it to the top; saving adds the saved name.
  win->OpenFile(files[5]);
  // The name is moved, not added twice: p5, p11, p10, p9, p8, p7, p6, p4, p3, p2.
  EXPECT_EQ(TDravioF::RecentFiles().front().toStdString(), files[5]);
  // The headless host hands this path out in place of the file dialog's choice.
  host.answers.push_back(File("saved.png"));
  ASSERT_TRUE(win->FileSaveAs());
  EXPECT_EQ(TDravioF::RecentFiles().front().toStdString(), File("saved.png"));
  // The saved name is a new one, so p2.bmp falls off the end to make room.
  EXPECT_EQ(TDravioF::RecentFiles().size(), TDravioF::MaxRecentFiles);

  // The menu lists them numbered, newest first, and a pick opens it.
  QList<QAction*> items = win->OpenRecent1->actions();
  // Ten pictures and at least two more entries, the last of which clears the list.
  ASSERT_GE(items.size(), 12);
  EXPECT_EQ(items[0]->text(), "&1 saved.png");
  EXPECT_EQ(items[1]->text(), "&2 p5.bmp");
  // The tenth entry has its mnemonic on the 0, since the 1 already belongs to the first.
  EXPECT_EQ(items[9]->text().left(4), "1&0 ");
  items[2]->trigger();  // p11.bmp
  EXPECT_EQ(win->Art().Picture().Width(), 21);

  // A file that has gone is removed with a message.
  fs::remove(files[10]);
  // Called directly with the name, so the test does not depend on where the entry stands in the
  // menu.
  win->OpenRecent(QString::fromStdString(files[10]));
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back(), files[10] + " no longer exists; it is removed from the recent pictures.");
  EXPECT_FALSE(TDravioF::RecentFiles().contains(QString::fromStdString(files[10])));
  EXPECT_EQ(win->Art().Picture().Width(), 21);
  // Clear List empties it.
  win->OpenRecent1->actions().last()->trigger();
  EXPECT_TRUE(TDravioF::RecentFiles().isEmpty());
}

TEST_F(Exchange, CommandLinePictureOpensOrShowsTheErrorBoxAndKeepsTheStartPicture) {
  const int w0 = win->Art().Picture().Width(), h0 = win->Art().Picture().Height();
  // Only the signature of a GIF, with no picture after it: recognised by its start but impossible
  // to decode.
  std::ofstream(File("cut.gif")) << "GIF89a";
  win->OpenFromCommandLine(File("cut.gif"));
  win->OpenFromCommandLine(File("missing.webp"));
  // Both failures arrive as error boxes through the host, and each must name its file.
  ASSERT_EQ(host.errors.size(), 2u);
  EXPECT_NE(host.errors[0].find("cut.gif"), std::string::npos) << host.errors[0];
  EXPECT_NE(host.errors[1].find("missing.webp"), std::string::npos) << host.errors[1];
  EXPECT_EQ(win->Art().Picture().Width(), w0);
  EXPECT_EQ(win->Art().Picture().Height(), h0);
  EXPECT_TRUE(win->FileName().empty());
  win->OpenFromCommandLine(Picture("start.webp", 12, 9, clYellow));
  EXPECT_EQ(win->Art().Picture().Width(), 12);
  EXPECT_EQ(win->FileName(), File("start.webp"));
}

TEST_F(Exchange, JpegAndWebpSavesAskTheQualityOncePerFile) {
  Draw();
  host.answers.push_back(File("a.jpg"));
  ASSERT_TRUE(win->FileSaveAs());
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_FALSE(host.asked[0].webp);
  EXPECT_EQ(host.asked[0].offered, 90);  // the preference's quality until answered otherwise
  // Encoded now, before the next Draw() changes the picture. Equal sizes show that the answered
  // quality reached the encoder.
  std::vector<uint8_t> q90 = EncodePicture(TPictureKind::Jpeg, win->Art().Picture(), 90);
  EXPECT_EQ(fs::file_size(File("a.jpg")), q90.size());
  Draw();
  ASSERT_TRUE(win->FileSave());  // the same file: not asked again
  EXPECT_EQ(host.asked.size(), 1u);

  // Used from the next question on; b.JPEG is still offered the 90 answered for a.jpg. The capital
  // letters check that the extension is matched without regard to case.
  host.answer = 60;
  host.answers.push_back(File("b.JPEG"));
  ASSERT_TRUE(win->FileSaveAs());
  ASSERT_EQ(host.asked.size(), 2u);
  EXPECT_EQ(host.asked[1].offered, 90);  // the last answer is remembered
  host.answers.push_back(File("c.webp"));
  ASSERT_TRUE(win->FileSaveAs());
  ASSERT_EQ(host.asked.size(), 3u);
  EXPECT_TRUE(host.asked[2].webp);
  // A WebP file is a RIFF container, so these are its first four bytes.
  EXPECT_EQ(Head(File("c.webp")), "RIFF");

  // PNG and BMP ask nothing; Cancel saves nothing.
  host.answers.push_back(File("d.png"));
  ASSERT_TRUE(win->FileSaveAs());
  EXPECT_EQ(host.asked.size(), 3u);
  // From here the host cancels the question, and the save must fail as a whole: no file, and the
  // window keeps the name d.png.
  host.answer.reset();
  host.answers.push_back(File("e.jpg"));
  EXPECT_FALSE(win->FileSaveAs());
  EXPECT_FALSE(fs::exists(File("e.jpg")));
  EXPECT_EQ(win->FileName(), File("d.png"));
}

TEST(SaveQualityDialog, EstimatesGrowWithTheQualityAndAreExactForSmallPictures) {
  TestApp();  // no settings touched
  // About 3 thousand pixels against 1.9 million: the first is small enough for an exact size, the
  // second is only estimated.
  TBitmap small(64, 48, pf24bit), large(1600, 1200, pf24bit);
  // A busy pattern, so that quality makes a real difference to the size; a plain colour would
  // compress to almost the same at any setting.
  for (TBitmap* b : {&small, &large})
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) b->SetPixel(x, y, RGB((x * 7) & 255, (y * 3 + x) & 255, (x ^ y) & 255));
  TSaveQualityDialog jpeg(nullptr, false, small, 40, false);
  EXPECT_EQ(jpeg.windowTitle(), "JPEG Quality");
  EXPECT_EQ(jpeg.Quality(), 40);
  // JPEG has no lossless mode, so the pointer is null and must be checked before use.
  EXPECT_EQ(jpeg.LosslessBox, nullptr);
  EXPECT_EQ(jpeg.ExpectedBytes(), static_cast<int64_t>(EncodePicture(TPictureKind::Jpeg, small, 40).size()));
  TSaveQualityDialog big(nullptr, false, large, 10, false);
  // Read before the slider moves, since the estimate follows the slider.
  const int64_t low = big.ExpectedBytes();
  big.Slider->setValue(95);
  const int64_t high = big.ExpectedBytes(),
                real = static_cast<int64_t>(EncodePicture(TPictureKind::Jpeg, large, 95).size());
  EXPECT_LT(low, high);
  // Within a quarter either way: for a real size of 400000 bytes, 300000 to 500000 passes.
  EXPECT_NEAR(static_cast<double>(high), static_cast<double>(real), real * 0.25);
  TSaveQualityDialog webp(nullptr, true, small, 75, true);
  ASSERT_NE(webp.LosslessBox, nullptr);
  EXPECT_TRUE(webp.Lossless());
  // Unticked and ticked again, so the slider is checked in both directions.
  webp.LosslessBox->setChecked(false);
  EXPECT_TRUE(webp.Slider->isEnabled());
  webp.LosslessBox->setChecked(true);
  EXPECT_FALSE(webp.Slider->isEnabled());
  // Each unit once: plain bytes, 307200 / 1024 = 300 KB, and 3 * 2^20 bytes as megabytes with one
  // decimal.
  EXPECT_EQ(TSaveQualityDialog::SizeText(2048), "about 2048 bytes");
  EXPECT_EQ(TSaveQualityDialog::SizeText(300 * 1024), "about 300 KB");
  EXPECT_EQ(TSaveQualityDialog::SizeText(int64_t(3) << 20), "about 3.0 MB");
}

TEST_F(Exchange, DialogFiltersKeepTheirFirstEntryAndGiveNamesTheChosenExtension) {
  const QStringList open = PictureNameFilters(false), save = PictureNameFilters(true);
  // Opening starts at every format that opens; the "BMP and JPG Images" entry stays, and heads
  // the save dialog's list.
  EXPECT_EQ(open.front(), "All pictures (*.bmp *.dib *.jpg *.jpeg *.jpe *.jfif *.png *.webp *.tif *.tiff *.gif)");
  EXPECT_TRUE(open.contains("BMP and JPG Images (*.bmp *jpg)"));
  EXPECT_EQ(save.front(), "BMP and JPG Images (*.bmp *jpg)");
  EXPECT_TRUE(open.contains("TIFF Images (*.tif *.tiff)"));
  EXPECT_TRUE(open.contains("GIF Images (*.gif)"));
  EXPECT_FALSE(save.contains("GIF Images (*.gif)"));
  EXPECT_TRUE(save.contains("TIFF Images (*.tif *.tiff)"));
  EXPECT_NE(save.back().indexOf("GIF is opened only"), -1);
  EXPECT_TRUE(save.back().startsWith("All pictures ("));
  // Every extension the desktop gives those types.
  for (const char* ext : {"*.dib", "*.jpe", "*.jfif", "*.tiff"}) EXPECT_TRUE(open.front().contains(ext)) << ext;
  // A filter for one format gives its first extension, even when it lists several spellings. A
  // mixed filter gives none, and "All pictures" gives none even with a single pattern, leaving the
  // choice to ExtensionForBareName().
  for (auto [filter, ext] : {std::pair{"PNG Images (*.png)", ".png"},
                             {"WebP Images (*.webp)", ".webp"},
                             {"BMP Images (*.bmp)", ".bmp"},
                             {"TIFF Images (*.tif *.tiff)", ".tif"},
                             {"JPEG Images (*.jpg *.jpeg)", ".jpg"},
                             {"BMP and JPG Images (*.bmp *jpg)", ""},
                             {"All pictures (*.png)", ""}})
    EXPECT_EQ(ExtensionOfFilter(filter), ext) << filter;
  // A bare name under a filter of several formats: the picture's own format when listed there.
  const QString both = "BMP and JPG Images (*.bmp *jpg)", all = save.back();
  // Filter, starting file, expected extension. The start's own extension wins if the filter covers
  // it, in lower case: photo.JPG gives .jpg. Otherwise the filter's fallback applies, .bmp for the
  // mixed entry and .png for all pictures. A filter for one format overrides the start, so
  // photo.jpg under PNG gives .png.
  for (auto [filter, start, ext] : {std::tuple{both, "", ".bmp"},
                                    {both, "/p/photo.JPG", ".jpg"},
                                    {both, "/p/photo.bmp", ".bmp"},
                                    {all, "", ".png"},
                                    {all, "/p/photo.jpeg", ".jpeg"},
                                    {all, "/p/scan.tif", ".tif"},
                                    {all, "/p/anim.gif", ".png"},  // GIF is not written
                                    {QString("PNG Images (*.png)"), "/p/photo.jpg", ".png"}})
    EXPECT_EQ(ExtensionForBareName(filter, start), ext) << filter.toStdString() << " " << start;

  // Through the real dialog: a bare name under the PNG filter becomes name.png, and the folder
  // is remembered for the next dialog.
  TQtHost qt;
  // Runs inside the dialog's own event loop, which ChooseFile() starts below, so it is queued
  // first.
  QTimer::singleShot(0, [this] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->selectNameFilter("PNG Images (*.png)");
    dlg->selectFile(QString::fromStdString(File("bare")));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dlg, "accept");
  });
  std::string path;
  ASSERT_TRUE(qt.ChooseFile(TFileDialog::SavePicture, path));
  EXPECT_EQ(path, File("bare.png"));
  EXPECT_EQ(QSettings().value("files/lastFolder").toString().toStdString(), dir.string());
  QTimer::singleShot(0, [this] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->directory().absolutePath().toStdString(), dir.string());
    // Stands for Cancel, which ChooseFile() must report as false.
    dlg->reject();
  });
  EXPECT_FALSE(qt.ChooseFile(TFileDialog::OpenPicture, path));

  // Save As from a picture's own file: its folder, its name and its format's filter; a name
  // typed bare under "All pictures" takes the picture's own extension.
  fs::create_directories(dir / "own");
  // The path works both ways: going in it is the picture's own file, coming out it is the choice.
  // Only the folder is created; photo.webp itself does not exist, and its name is enough.
  path = (dir / "own" / "photo.webp").string();
  QTimer::singleShot(0, [this] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->directory().absolutePath().toStdString(), (dir / "own").string());
    EXPECT_EQ(dlg->selectedNameFilter(), "WebP Images (*.webp)");
    // The object name Qt gives the name field of its own, non-native dialog.
    auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "photo.webp");
    dlg->selectNameFilter(PictureNameFilters(true).back());
    // Without a folder the name is taken relative to the dialog's directory, here "own".
    dlg->selectFile("copy");
    QMetaObject::invokeMethod(dlg, "accept");
  });
  ASSERT_TRUE(qt.ChooseFile(TFileDialog::SavePicture, path));
  EXPECT_EQ(path, (dir / "own" / "copy.webp").string());
}
