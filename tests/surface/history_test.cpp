#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/host.h"
#include "platform/picture_io.h"
#include "surface/edit_commands.h"
#include "surface/effects_table.h"
#include "surface/history.h"
#include "surface/picture_commands.h"
#include "tool_test_support.h"

using namespace vorbel;
using namespace vorbel::tool_test;

namespace {

class History : public ::testing::Test {
 public:
  void SetUp() override {
    SetHost(&host);
    Fresh();
  }
  void TearDown() override { SetHost(nullptr); }

  // A 150 x 100 patterned picture (tiles cut at 64 and 128), a wide pen, a solid brush, and
  // an empty history.
  void Fresh() {
    s = std::make_unique<TzelDrawImage>();
    PatternPicture(*s, 150, 100);
    s->Canvas().Pen().SetWidth(3);
    s->Canvas().Pen().SetColor(clRed);
    s->Canvas().Brush().SetStyle(bsSolid);
    s->Canvas().Brush().SetColor(clYellow);
    s->Picture().TakeChanged();
    s->Picture().TakeSizeChanged();
    s->ClearHistory();
  }
  std::unique_ptr<TBitmap> Snap() const {
    auto b = std::make_unique<TBitmap>();
    b->Assign(s->Picture());
    return b;
  }
  void Click(int x, int y, TShiftState sh = {}) {
    s->MouseDown(mbLeft, sh, x, y);
    s->MouseUp(mbLeft, sh, x, y);
  }
  void RightClick(int x, int y, TShiftState sh = {}) {
    s->MouseDown(mbRight, sh, x, y);
    s->MouseUp(mbRight, sh, x, y);
  }
  // Undo gives `before`, redo `after`, and undo `before` again.
  void ExpectRoundTrip(const TBitmap& before, const TBitmap& after, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(s->CanUndo());
    s->Undo();
    EXPECT_EQ(Diff(s->Picture(), before), "");
    ASSERT_TRUE(s->CanRedo());
    s->Redo();
    EXPECT_EQ(Diff(s->Picture(), after), "");
    s->Undo();
    EXPECT_EQ(Diff(s->Picture(), before), "");
  }

  THeadlessHost host;
  std::unique_ptr<TzelDrawImage> s;
};

// Every tool of the list: one drag is one step, or, for a figure of several strokes, an
// unfinished figure that undo takes back whole.
TEST_F(History, EveryToolsDragRoundTrips) {
  TzelDrawImage names;
  for (const std::string& tool : names.ShapeList) {
    Fresh();
    s->SetShape(tool);
    s->FClip.SetSize(20, 20);  // for the tools that paste the clip
    auto before = Snap();
    host.tick += 100000;  // the airbrush sprays when its interval has passed
    Drag(*s, 30, 20, 110, 80);
    auto after = Snap();
    if (Diff(*after, *before).empty()) {
      EXPECT_FALSE(s->History().CanUndo()) << tool;
      continue;
    }
    const bool unfinished = s->History().Open();
    if (unfinished) {
      SCOPED_TRACE(tool);
      EXPECT_EQ(s->UndoName(), TzelDrawImage::StepNameOfTool(tool));
      s->Undo();
      EXPECT_EQ(Diff(s->Picture(), *before), "");
      EXPECT_FALSE(s->CanUndo());
      EXPECT_FALSE(s->Stroke.Drawing);
      EXPECT_EQ(s->Shape(), tool);
    } else {
      EXPECT_EQ(s->History().UndoCount(), 1) << tool;
      EXPECT_EQ(s->UndoName(), TzelDrawImage::StepNameOfTool(tool));
      ExpectRoundTrip(*before, *after, tool);
    }
  }
}

struct TFigure {
  const char* tool;
  std::function<void(History&)> strokes;  // every stroke but the last
  std::function<void(History&)> last;     // the stroke that completes the figure
};

TEST_F(History, FiguresOfSeveralStrokesAreOneStepAndUndoMidFigureLeavesNothing) {
  auto drag = [](int a, int b, int c, int d) { return [=](History& h) { Drag(*h.s, a, b, c, d); }; };
  // Vertices clicked with the rubber band moved between them.
  auto clicks = [](History& h) {
    h.Click(10, 10);
    h.s->MouseMove({}, 140, 20);
    h.Click(140, 20);
    h.s->MouseMove({}, 100, 90);
    h.Click(100, 90);
  };
  const TFigure figures[] = {
      {"arc",
       [&](History& h) {
         drag(20, 10, 120, 90)(h);
         h.Click(130, 40);
       },
       [](History& h) { h.Click(60, 95); }},
      {"chord",
       [&](History& h) {
         drag(20, 10, 120, 90)(h);
         h.Click(130, 40);
       },
       [](History& h) { h.Click(60, 95); }},
      {"pie",
       [&](History& h) {
         drag(20, 10, 120, 90)(h);
         h.Click(130, 40);
       },
       [](History& h) { h.Click(60, 95); }},
      {"bezier",
       [&](History& h) {
         drag(10, 10, 140, 90)(h);
         drag(40, 80, 50, 70)(h);
       },
       drag(120, 10, 110, 20)},
      {"triangle", drag(10, 90, 140, 90), drag(70, 20, 75, 10)},
      {"skewrect", drag(10, 90, 100, 90), drag(50, 20, 55, 10)},
      {"cube", drag(20, 40, 80, 90), drag(90, 30, 100, 20)},
      {"polygon", clicks, [](History& h) { h.RightClick(0, 0); }},
      {"polyline", clicks, [](History& h) { h.RightClick(0, 0); }},
      {"polybezier",
       [](History& h) {
         h.Click(10, 10);
         h.s->MouseMove({}, 80, 60);
         h.s->MouseMove({}, 120, 90);
       },
       [](History& h) { h.RightClick(120, 90, ssAlt); }},
  };
  for (const TFigure& f : figures) {
    SCOPED_TRACE(f.tool);
    // The whole figure, on a fresh surface: one step.
    Fresh();
    s->SetShape(f.tool);
    auto before = Snap();
    f.strokes(*this);
    f.last(*this);
    auto whole = Snap();
    ASSERT_NE(Diff(*whole, *before), "");
    EXPECT_FALSE(s->History().Open());
    EXPECT_EQ(s->History().UndoCount(), 1);
    ExpectRoundTrip(*before, *whole, f.tool);

    // Undo in the middle: nothing of the figure stays, and the tool starts afresh.
    Fresh();
    s->SetShape(f.tool);
    f.strokes(*this);
    ASSERT_TRUE(s->CanUndo());
    s->Undo();
    EXPECT_EQ(Diff(s->Picture(), *before), "");
    EXPECT_FALSE(s->CanUndo());
    EXPECT_FALSE(s->CanRedo());
    EXPECT_EQ(s->Shape(), f.tool);
    f.strokes(*this);
    f.last(*this);
    EXPECT_EQ(Diff(s->Picture(), *whole), "");
    EXPECT_EQ(s->History().UndoCount(), 1);
  }
}

TEST_F(History, UndoDuringADragCancelsItAndIgnoresItsRelease) {
  s->SetShape("line");
  auto before = Snap();
  s->MouseDown(mbLeft, {}, 10, 10);
  s->MouseMove({}, 100, 80);
  s->Undo();
  EXPECT_EQ(Diff(s->Picture(), *before), "");
  s->MouseMove({}, 120, 90);
  s->MouseUp(mbLeft, {}, 120, 90);
  EXPECT_EQ(Diff(s->Picture(), *before), "");
  EXPECT_FALSE(s->CanUndo());
  Drag(*s, 10, 10, 100, 80);  // the next drag draws as usual
  EXPECT_NE(Diff(s->Picture(), *before), "");
  EXPECT_EQ(s->UndoName(), "Line");
}

struct TCommand {
  const char* name;  // the step's name
  std::function<void(TzelDrawImage&)> run;
};

TEST_F(History, CommandsRoundTripWithSizeAndName) {
  const std::string bmp =
      (std::filesystem::temp_directory_path() / ("vorbel_history_open_" + std::to_string(::getpid()) + ".bmp"))
          .string();
  {
    TBitmap other(37, 211, pf24bit);
    other.Canvas().Brush().SetColor(clBlue);
    other.Canvas().FillRect(Rect(3, 3, 30, 200));
    other.SaveToFile(bmp);
  }
  const TCommand commands[] = {
      {"Anti Alias", [](TzelDrawImage& a) { RunEditCommand(a, TEditCommand::AntiAlias); }},
      {"TurnRight", [](TzelDrawImage& a) { RunEditCommand(a, TEditCommand::TurnRight); }},
      {"Trace", [](TzelDrawImage& a) { RunEditCommand(a, TEditCommand::Trace); }},
      {"Resize", [](TzelDrawImage& a) { ResizeCanvas(a, 300, 40); }},
      {"Resize", [](TzelDrawImage& a) { ResizeCanvas(a, 20, 30); }},
      {"New", [](TzelDrawImage& a) { NewPainting(a); }},
      {"Open", [&](TzelDrawImage& a) { OpenPicture(a, bmp, std::nullopt); }},
      {"Gaussian Blur",
       [](TzelDrawImage& a) {
         ASSERT_TRUE(RunEffectAt(a, 3, 5, 1, 75, 50));
         a.UsePreview();
       }},
      {"Text",
       [](TzelDrawImage& a) {
         TStepScope step(a, "Text");
         a.Canvas().Brush().SetColor(clGreen);
         a.Canvas().FillRect(Rect(5, 5, 70, 70));
         a.NotifyChanges();
       }},
  };
  for (const TCommand& c : commands) {
    Fresh();
    auto before = Snap();
    c.run(*s);
    auto after = Snap();
    ASSERT_NE(Diff(*after, *before), "") << c.name;
    EXPECT_EQ(s->History().UndoCount(), 1) << c.name;
    if (std::string(c.name) != "Gaussian Blur") {
      EXPECT_EQ(s->UndoName(), c.name);
    }
    ExpectRoundTrip(*before, *after, c.name);
    EXPECT_EQ(s->Picture().PixelFormat(), before->PixelFormat()) << c.name;
  }
  std::remove(bmp.c_str());
}

TEST_F(History, NamesRedoDiscardAndManySteps) {
  EXPECT_EQ(s->UndoName(), "");
  EXPECT_EQ(s->RedoName(), "");
  std::vector<std::unique_ptr<TBitmap>> states;
  states.push_back(Snap());
  const char* tools[] = {"star", "ellipse", "rectangle", "line", "freehand"};
  for (const char* t : tools) {
    s->SetShape(t);
    Drag(*s, 20 + static_cast<int>(states.size()) * 9, 15, 130, 85);
    states.push_back(Snap());
  }
  EXPECT_EQ(s->UndoName(), "Freehand");
  for (int i = 5; i > 0; --i) {
    s->Undo();
    EXPECT_EQ(Diff(s->Picture(), *states[i - 1]), "") << i;
  }
  EXPECT_FALSE(s->CanUndo());
  EXPECT_EQ(s->RedoName(), "Star");
  s->Redo();
  s->Redo();
  EXPECT_EQ(Diff(s->Picture(), *states[2]), "");
  EXPECT_EQ(s->UndoName(), "Ellipse");
  EXPECT_EQ(s->RedoName(), "Rectangle");
  // A new change discards the steps that could be redone.
  RunEditCommand(*s, TEditCommand::FlipDown);
  EXPECT_FALSE(s->CanRedo());
  EXPECT_EQ(s->UndoName(), "Flip Down");
  EXPECT_EQ(s->History().UndoCount(), 3);
}

TEST_F(History, ModifiedFollowsTheSavedState) {
  EXPECT_FALSE(s->Modified());
  s->SetShape("rectangle");
  Drag(*s, 10, 10, 50, 50);
  EXPECT_TRUE(s->Modified());
  s->MarkSaved();
  EXPECT_FALSE(s->Modified());
  Drag(*s, 60, 10, 90, 50);
  EXPECT_TRUE(s->Modified());
  s->Undo();
  EXPECT_FALSE(s->Modified());
  s->Undo();
  EXPECT_TRUE(s->Modified());
  s->Redo();
  EXPECT_FALSE(s->Modified());
  // The saved state's redo step discarded: never unmodified again by undo alone.
  s->Undo();
  Drag(*s, 5, 60, 40, 90);
  s->Undo();
  EXPECT_TRUE(s->Modified());
  // A step that changes nothing is no step.
  s->SetShape("paintpick");
  const int n = s->History().UndoCount();
  Click(20, 20);
  EXPECT_EQ(s->History().UndoCount(), n);
}

TEST_F(History, BudgetDropsTheOldestAndKeepsTheLast) {
  std::vector<std::unique_ptr<TBitmap>> states;
  states.push_back(Snap());
  for (int i = 0; i < 6; ++i) {
    RunEditCommand(*s, TEditCommand::FlipRight);
    RunEditCommand(*s, TEditCommand::FlipDown);
    states.push_back(Snap());
  }
  const int64_t all = s->History().StepBytes();
  ASSERT_EQ(s->History().UndoCount(), 12);
  s->History().SetBudget(all / 2);
  const int kept = s->History().UndoCount();
  EXPECT_LT(kept, 12);
  EXPECT_GT(kept, 0);
  EXPECT_LE(s->History().StepBytes(), all / 2);
  // What is kept still undoes exactly, newest first; the oldest states are gone.
  for (int i = 0; i < kept; ++i) s->Undo();
  EXPECT_FALSE(s->CanUndo());
  s->Redo();
  s->Undo();
  EXPECT_EQ(Diff(s->Picture(), *states[6 - (kept + 1) / 2]), "") << kept;
  // A budget of nothing keeps the last step.
  s->History().SetBudget(0);
  RunEditCommand(*s, TEditCommand::MirrorRight);
  EXPECT_EQ(s->History().UndoCount(), 1);
  EXPECT_EQ(s->UndoName(), "Mirror Right");
}

// Undo leaves the tiles it takes back unpacked, so undoing everything near the budget grows the
// steps past it. What goes then is the oldest undo step, never a redo step: redoing everything
// reaches the newest picture again.
TEST_F(History, UndoEverythingThenRedoEverythingReachesTheNewestPicture) {
  FillPicture(*s, 512, 384, clWhite);
  s->Picture().TakeChanged();
  s->ClearHistory();
  constexpr int kSteps = 8;
  for (int i = 0; i < kSteps; ++i) {
    TStepScope step(*s, "Fill");
    s->Canvas().Brush().SetColor(RGB(30 * i, 255 - 20 * i, 7 * i));
    s->Canvas().FillRect(Rect(0, 0, 512, 384));
  }
  const std::unique_ptr<TBitmap> newest = Snap();
  s->History().SetBudget(s->History().StepBytes() * 3 / 2);  // every step fits, packed
  ASSERT_EQ(s->History().UndoCount(), kSteps);
  int undone = 0, redone = 0;
  while (s->CanUndo()) {
    s->Undo();
    ++undone;
  }
  EXPECT_GT(undone, 0);
  EXPECT_LT(undone, kSteps);  // the budget did bind
  while (s->CanRedo()) {
    s->Redo();
    ++redone;
  }
  EXPECT_EQ(redone, undone);
  EXPECT_EQ(Diff(s->Picture(), *newest), "");
}

// The setting's text: MiB, saturating past the address space; garbage keeps the default.
TEST(HistoryBudget, SettingSaturatesAndGarbageKeepsTheDefault) {
  struct Case {
    const char* text;
    int64_t budget;
  } cases[] = {
      {"512", int64_t(512) << 20},     {" 2048 ", int64_t(2048) << 20}, {"8796093022207", INT64_MAX >> 20 << 20},
      {"8796093022208", INT64_MAX},    {"99999999999999", INT64_MAX},   {"999999999999999999999999999999", INT64_MAX},
      {"", DefaultHistoryBudget},      {"0", DefaultHistoryBudget},     {"-5", DefaultHistoryBudget},
      {"12MiB", DefaultHistoryBudget}, {"1e9", DefaultHistoryBudget},   {"lots", DefaultHistoryBudget},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryBudgetOfSetting(c.text), c.budget) << c.text;
}

// The document is more than pixels: a step that begins another document (Open) keeps the name
// and saved marker of the one it leaves, and undo and redo bring them back with the pixels.
TEST_F(History, OpenCarriesTheFileNameAndSavedMarkerThroughUndoAndRedo) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vorbel_history_doc_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string a = (dir / "a.bmp").string(), b = (dir / "b.bmp").string();
  FillPicture(*s, 40, 30, clRed);
  s->Picture().SaveToFile(a);
  FillPicture(*s, 50, 20, clBlue);
  s->Picture().SaveToFile(b);
  Fresh();
  THistory& h = s->History();
  struct State {
    std::string name;
    bool modified;
    TColor colour;
  };
  auto expect = [&](const State& want, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(h.FileName(), want.name);
    EXPECT_EQ(s->Modified(), want.modified);
    EXPECT_EQ(s->Canvas().Pixels(2, 2), want.colour);
  };
  const TColor pattern = s->Canvas().Pixels(2, 2);
  auto fill = [&](TColor c, int w, int h) {
    TStepScope step(*s, "Fill");
    s->Canvas().Brush().SetColor(c);
    s->Canvas().FillRect(Rect(0, 0, w, h));
    s->NotifyChanges();
  };

  OpenPicture(*s, a, std::nullopt);
  expect({a, false, clRed}, "a opened");
  fill(clGreen, 10, 10);
  expect({a, true, clGreen}, "a changed");
  OpenPicture(*s, b, std::nullopt);
  expect({b, false, clBlue}, "b opened");
  s->Undo();
  expect({a, true, clGreen}, "undo Open b: a as it was left, unsaved");
  s->Redo();
  expect({b, false, clBlue}, "redo Open b");
  s->Undo();
  s->Undo();
  expect({a, false, clRed}, "a as opened");
  s->Undo();
  expect({"", false, pattern}, "before any open");
  s->Redo();

  // Save As renames the document it is in, whatever is undone inside it.
  const std::string c = (dir / "c.bmp").string();
  s->Redo();
  h.SetFileName(c);
  s->MarkSaved();
  s->Undo();
  expect({c, true, clRed}, "renamed document, one step back");
  s->Undo();
  expect({"", false, pattern}, "before the renamed document");
  s->Redo();
  s->Redo();
  expect({c, false, clGreen}, "renamed document where it was saved");
  s->Redo();
  expect({b, false, clBlue}, "the next document");

  // Opening the file that is already there changes no pixel, and is still a step.
  const int steps = h.UndoCount();
  OpenPicture(*s, b, std::nullopt);
  EXPECT_EQ(h.UndoCount(), steps + 1);
  expect({b, false, clBlue}, "b opened twice");
  s->Undo();
  expect({b, false, clBlue}, "b opened once");

  // A new document not marked saved is unsaved; a cancelled step puts the name back.
  {
    TStepScope step(*s, "Paste as New Picture");
    fill(clYellow, 50, 20);
    h.SetFileName("");
  }
  expect({"", true, clYellow}, "pasted as new");
  s->BeginStep("Open");
  h.SetFileName(a);
  h.MarkSaved();
  h.Cancel();
  expect({"", true, clYellow}, "cancelled open");
  s->Undo();
  expect({b, false, clBlue}, "undo the paste");
  fs::remove_all(dir);
}

// A dab on a big picture keeps the few tiles under it, not the picture.
TEST_F(History, ADabKeepsOnlyItsTiles) {
  s->Picture().SetSize(2000, 1500);
  s->ClearHistory();
  s->SetShape("ellipse");
  Drag(*s, 1000, 700, 1020, 720);
  const int64_t tile = int64_t(THistory::TileWidth) * THistory::TileHeight * 4;
  EXPECT_EQ(s->History().UndoCount(), 1);
  EXPECT_LE(s->History().StepBytes(), 4 * tile + 1024);
}

// Recording off keeps no copy of the picture and no step, and touches no pixel of a gesture,
// even one cancelled half-way; switched on again it records from the picture as it then is.
TEST_F(History, RecordingOffKeepsNothingAndOnAgainStartsAfresh) {
  s->History().SetRecording(false);
  EXPECT_EQ(s->History().ShadowBytes(), 0);
  s->SetShape("ellipse");
  Drag(*s, 10, 10, 90, 60);
  const auto painted = Snap();
  EXPECT_FALSE(s->CanUndo());
  s->Undo();
  EXPECT_EQ(Diff(s->Picture(), *painted), "");
  s->MouseDown(mbLeft, {}, 20, 20);
  s->MouseMove({}, 70, 50);
  s->Undo();  // cancels the gesture; nothing was kept to put back
  s->MouseUp(mbLeft, {}, 70, 50);
  EXPECT_EQ(s->History().UndoCount(), 0);
  EXPECT_EQ(s->History().ShadowBytes(), 0);

  s->History().SetRecording(true);
  EXPECT_GT(s->History().ShadowBytes(), 0);
  const auto before = Snap();
  s->SetShape("rectangle");
  Drag(*s, 5, 5, 140, 95);
  const auto after = Snap();
  ExpectRoundTrip(*before, *after, "after recording resumed");
}

}  // namespace

namespace {

// Tiles of one colour keep a small fraction of their bytes; after an undo the step holds the
// picture it left, raw, and a redo gives the compressed tiles back.
TEST_F(History, KeptTilesAreCompressedWhereThatPays) {
  s->Picture().SetSize(512, 512);
  s->Canvas().Brush().SetColor(clWhite);
  s->Canvas().FillRect(Rect(0, 0, 512, 512));
  s->Picture().TakeChanged();
  s->ClearHistory();
  const int64_t raw = int64_t(512) * 512 * s->Picture().BytesPerPixel();
  s->Canvas().Brush().SetColor(clNavy);
  RunEditCommand(*s, TEditCommand::GrayScale);  // nothing to grey: white stays white
  EXPECT_FALSE(s->CanUndo());
  {
    TStepScope step(*s, "Fill");
    s->Canvas().FillRect(Rect(0, 0, 512, 512));
  }
  ASSERT_EQ(s->UndoName(), "Fill");
  EXPECT_LT(s->History().StepBytes(), raw / 20);
  s->Undo();
  EXPECT_EQ(s->Canvas().Pixels(300, 300), clWhite);
  s->Redo();
  EXPECT_EQ(s->Canvas().Pixels(300, 300), clNavy);
}

}  // namespace

namespace {

// A release that leaves by an exception (a cancelled computation) still closes its step: the
// next gesture of the same tool is a step of its own.
TEST_F(History, AReleaseThatThrowsStillEndsItsStep) {
  static const bool registered = [] {
    ToolRegistry().Register("test.throwingrelease", {.Release = [](TzelDrawImage& S, const TToolEvent& E) {
                              S.Canvas().Brush().SetColor(clBlue);
                              S.Canvas().FillRect(Rect(E.X, E.Y, E.X + 5, E.Y + 5));
                              throw std::runtime_error("cancelled");
                            }});
    return true;
  }();
  ASSERT_TRUE(registered);
  s->SetShape("test.throwingrelease");
  auto before = Snap();
  for (int x : {10, 40}) {
    s->MouseDown(mbLeft, {}, x, 10);
    EXPECT_THROW(s->MouseUp(mbLeft, {}, x, 10), std::runtime_error);
  }
  EXPECT_FALSE(s->History().Open());
  EXPECT_EQ(s->History().UndoCount(), 2);
  s->Undo();
  EXPECT_EQ(s->Canvas().Pixels(40, 10), before->GetPixel(40, 10));
  EXPECT_EQ(s->Canvas().Pixels(10, 10), clBlue);
}

}  // namespace

namespace {

// A step decides from a sample of its tiles whether LZ4 pays: on a picture whose tile rows are
// flat down to flatRows and noise below, undo and redo stay exact whichever way it decided
// (tiles packed, tried and left raw, or never tried), for a step that keeps the size and for
// one that changes it; the kept bytes show the decision (only the sample is tried when fewer
// than half of it pays).
TEST_F(History, SampledCompressionKeepsEveryStepExact) {
  struct TCase {
    int flatRows;
    bool packs;
  } cases[] = {{8, true}, {4, true}, {3, false}, {0, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.flatRows);
    Fresh();
    s->Picture().SetPixelFormat(pf24bit);
    s->Picture().SetSize(640, 512);  // 10 x 8 tiles
    uint32_t seed = 12345;
    for (int y = 0; y < 512; ++y) {
      uint8_t* r = s->Picture().ScanLine(y);
      for (int i = 0; i < 640 * 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        r[i] = y < c.flatRows * THistory::TileHeight ? 200 : static_cast<uint8_t>(seed >> 24);
      }
    }
    s->Picture().TakeChanged();
    s->ClearHistory();
    const int64_t raw = int64_t(640) * 512 * 3;
    auto before = Snap();
    {
      TStepScope step(*s, "Invert");
      for (int y = 0; y < 512; ++y) {
        uint8_t* r = s->Picture().ScanLine(y);
        for (int i = 0; i < 640 * 3; ++i) r[i] = static_cast<uint8_t>(~r[i]);
      }
      s->Picture().MarkAllChanged();
    }
    auto inverted = Snap();
    const int64_t invertBytes = s->History().StepBytes();
    ASSERT_FALSE(ResizeCanvas(*s, 700, 300).has_value());
    auto resized = Snap();
    const int64_t resizeBytes = s->History().StepBytes() - invertBytes;
    for (int64_t kept : {invertBytes, resizeBytes})
      if (c.packs) EXPECT_LT(kept, raw * (8 - c.flatRows + 1) / 8);
      else EXPECT_GT(kept, raw - raw / 16);  // only the sample's flat tiles were packed
    s->Undo();
    EXPECT_EQ(Diff(s->Picture(), *inverted), "");
    ExpectRoundTrip(*before, *inverted, "invert");
    s->Redo();
    s->Redo();
    ExpectRoundTrip(*inverted, *resized, "resize");
  }
}

}  // namespace
