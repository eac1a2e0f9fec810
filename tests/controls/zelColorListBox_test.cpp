#include "controls/zelColorListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <set>

#include "platform/errors.h"
#include <vector>

using namespace vorbel;

namespace {

struct Pick {
  QObject* sender;
  TColor color;
  friend bool operator==(const Pick&, const Pick&) = default;
};

struct Recorder {
  std::vector<Pick> fore, back, air;
  void Attach(TzelColorGrid& g) {
    g.onForeColor = [this](QObject* s, TColor c) { fore.push_back({s, c}); };
    g.onBackColor = [this](QObject* s, TColor c) { back.push_back({s, c}); };
    g.onAirBrushColor = [this](QObject* s, TColor c) { air.push_back({s, c}); };
  }
};

// Centre of a cell in grid pixels.
int Mid(int cell) { return cell * 12 + 6; }

}  // namespace

TEST(ColorStrings, PaletteEntriesAndColours) {
  TColorStrings cs;
  ASSERT_EQ(cs.Count(), 139);
  struct Case {
    int index;
    const char* entry;
  } cases[] = {{0, "azure=F0FFFF"},      {3, "lighcyan=E0FFFF"}, {11, "mediumslateblue=7B68EE"},
               {12, "slateblue=6A5ACD"}, {23, "aqua=00FFFF"},    {24, "cyan=00FFFF"},
               {42, "lawngree=7CFC00"},  {69, "fuchsia=FF00FF"}, {70, "magenta=FF00FF"},
               {71, "red=FF0000"},       {92, "ivory=FFFFF0"},   {131, "silver=C0C0C0"},
               {132, "darkgray=A9A9A9"}, {138, "black=000000"}};
  for (auto c : cases) EXPECT_EQ(cs.FColorList[c.index], c.entry) << c.index;
  EXPECT_EQ(cs.EntryName(3), "lighcyan");
  EXPECT_EQ(cs.EntryToColor(71), clRed);
  EXPECT_EQ(cs.EntryToColor(0), 0xFFFFF0);
  EXPECT_EQ(cs.EntryToColor(12), 0xCD5A6A);
  EXPECT_EQ(cs.EntryToColor(23), cs.EntryToColor(24));
  EXPECT_EQ(cs.EntryToColor(69), cs.EntryToColor(70));
  EXPECT_EQ(TColorStrings::EntryToColor("x=123456=ABCDEF"), 0x563412);  // the first "=" counts
  EXPECT_EQ(TColorStrings::EntryToColor("x=abcdef"), 0xEFCDAB);
  for (const char* bad : {"azure", "azure=F0FF", "azure=F0FFGF", ""})
    EXPECT_THROW(TColorStrings::EntryToColor(bad), EVorbelError) << bad;
  // Every entry is a name, "=" and six hex digits, names unique.
  std::set<std::string> names;
  for (int i = 0; i < cs.Count(); ++i) {
    const std::string& e = cs.FColorList[i];
    ASSERT_EQ(e.find('='), e.size() - 7) << e;
    EXPECT_NO_THROW(cs.EntryToColor(i)) << e;
    EXPECT_TRUE(names.insert(cs.EntryName(i)).second) << e;
  }
}

TEST(ZelColorGrid, DefaultsAndCells) {
  TzelColorGrid g;
  EXPECT_EQ(g.width(), 145);
  EXPECT_EQ(g.height(), 145);
  EXPECT_TRUE(g.ShowHint());
  EXPECT_EQ(g.FForeColor, clBlack);
  EXPECT_EQ(g.FBackColor, clWhite);
  EXPECT_EQ(g.FAirBrushColor, clRed);
  EXPECT_EQ(g.FDropDown, nullptr);
  struct Case {
    int x, y;
    TPoint cell;
  } cases[] = {{0, 0, {0, 0}},    {11, 11, {0, 0}},  {12, 0, {1, 0}},    {144, 0, {12, 0}},
               {0, 144, {0, 12}}, {-11, -5, {0, 0}}, {-12, 30, {-1, 2}}, {47, -13, {3, -1}}};
  for (auto c : cases) EXPECT_EQ(g.CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(ZelColorGrid, MouseUpChoosesColours) {
  TzelColorGrid g;
  Recorder rec;
  rec.Attach(g);
  g.MouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
  EXPECT_EQ(rec.fore, (std::vector<Pick>{{&g, 0xFFFFF0}}));
  EXPECT_EQ(g.FForeColor, 0xFFFFF0);
  g.MouseUp(Qt::RightButton, Qt::NoModifier, Mid(11), Mid(5));
  EXPECT_EQ(rec.back, (std::vector<Pick>{{&g, 0x0000FF}}));
  EXPECT_EQ(g.FBackColor, 0x0000FF);
  g.MouseUp(Qt::LeftButton, Qt::ShiftModifier, Mid(3), Mid(0));  // lighcyan E0FFFF
  EXPECT_EQ(rec.air, (std::vector<Pick>{{&g, 0xFFFFE0}}));
  EXPECT_EQ(g.FAirBrushColor, 0xFFFFE0);
  g.MouseUp(Qt::RightButton, Qt::ShiftModifier, Mid(0), Mid(1));  // Shift matters only with the left button
  EXPECT_EQ(rec.back.back().color, 0xCD5A6A);
  ASSERT_EQ(rec.fore.size(), 1u);
  ASSERT_EQ(rec.air.size(), 1u);

  // The middle button and cells left of or above the grid do nothing.
  g.MouseUp(Qt::MiddleButton, Qt::NoModifier, Mid(2), Mid(2));
  g.MouseUp(Qt::LeftButton, Qt::NoModifier, -12, Mid(2));
  g.MouseUp(Qt::RightButton, Qt::NoModifier, Mid(2), -20);
  EXPECT_EQ(rec.fore.size(), 1u);
  EXPECT_EQ(rec.back.size(), 2u);
  EXPECT_EQ(g.FForeColor, 0xFFFFF0);
  EXPECT_EQ(g.FBackColor, 0xCD5A6A);
}

TEST(ZelColorGrid, LastColumnAndCellsAfterTheLastEntry) {
  TzelColorGrid g;
  Recorder rec;
  rec.Attach(g);
  // x = 144 is column 12: it runs on into the next row's first entry.
  g.MouseUp(Qt::LeftButton, Qt::NoModifier, 144, Mid(0));
  EXPECT_EQ(rec.fore.back().color, 0xCD5A6A);  // slateblue, entry 12
  g.MouseUp(Qt::LeftButton, Qt::NoModifier, 144, Mid(10));
  EXPECT_EQ(rec.fore.back().color, 0xA9A9A9);  // darkgray, entry 132
  for (int col = 6; col <= 12; ++col) {
    g.MouseUp(Qt::RightButton, Qt::NoModifier, Mid(col), Mid(11));
    EXPECT_EQ(rec.back.back().color, clBlack) << col;
  }
  g.MouseUp(Qt::RightButton, Qt::NoModifier, Mid(5), Mid(11));
  EXPECT_EQ(rec.back.back().color, 0x4F4F2F);  // darkslategray

  g.Paint();
  const TCanvas& c = g.Buffer().Canvas();
  for (int col = 7; col < 12; ++col) {
    EXPECT_EQ(c.Pixels(12 * col + 1, 12 * 11 + 1), clBlack) << col;
    EXPECT_EQ(c.Pixels(12 * col + 10, 12 * 11 + 10), clBlack) << col;
  }
}

TEST(ZelColorGrid, PaintsSwatchesOnSilver) {
  TzelColorGrid g;
  g.Paint();
  const TCanvas& c = g.Buffer().Canvas();
  ASSERT_EQ(g.Buffer().Width(), 145);
  // Cell (0, 0): silver gap, then a 10 x 10 swatch of azure.
  EXPECT_EQ(c.Pixels(0, 0), clSilver);
  EXPECT_EQ(c.Pixels(1, 1), 0xFFFFF0);
  EXPECT_EQ(c.Pixels(10, 10), 0xFFFFF0);
  EXPECT_EQ(c.Pixels(11, 5), clSilver);
  EXPECT_EQ(c.Pixels(5, 11), clSilver);
  EXPECT_EQ(c.Pixels(12, 12), clSilver);
  EXPECT_EQ(c.Pixels(Mid(3), Mid(0)), 0xFFFFE0);  // lighcyan
  EXPECT_EQ(c.Pixels(Mid(11), Mid(5)), clRed);
  EXPECT_EQ(c.Pixels(Mid(6), Mid(11)), clBlack);
  EXPECT_EQ(c.Pixels(144, 144), clSilver);
  EXPECT_EQ(c.Pixels(144, 5), clSilver);
}

TEST(ZelColorGrid, HintNamesTheCellUnderTheCursor) {
  TzelColorGrid g;
  g.SetHint("palette");
  TGridHint h;
  ASSERT_TRUE(g.HintAt(Mid(3), Mid(0), h));
  EXPECT_EQ(h.HintStr, "lighcyan");
  EXPECT_EQ(h.CursorRect, Rect(36, 0, 47, 11));
  ASSERT_TRUE(g.HintAt(0, 0, h));
  EXPECT_EQ(h.HintStr, "azure");
  ASSERT_TRUE(g.HintAt(Mid(10), Mid(11), h));
  EXPECT_EQ(h.HintStr, "black");
  EXPECT_EQ(h.CursorRect, Rect(120, 132, 131, 143));
  ASSERT_TRUE(g.HintAt(-12, 5, h));
  EXPECT_EQ(h.HintStr, "palette");
  g.SetShowHint(false);
  EXPECT_FALSE(g.HintAt(Mid(3), Mid(0), h));
}

TEST(ZelColorDropDown, ForwardsTheGridsEventsAndColours) {
  TzelColorDropDown dd;
  EXPECT_EQ(dd.width(), 23);
  EXPECT_EQ(dd.height(), 22);
  EXPECT_EQ(dd.FGrid->FDropDown, &dd);
  EXPECT_EQ(dd.FGrid->parentWidget(), dd.FPopup);
  EXPECT_EQ(dd.FPopup->size(), QSize(145, 145));
  EXPECT_FALSE(dd.FPopup->isVisible());
  EXPECT_EQ(dd.Tag, 0);

  std::vector<Pick> fore;
  dd.onForeColor = [&](QObject* s, TColor c) { fore.push_back({s, c}); };
  EXPECT_TRUE(dd.FGrid->onForeColor);
  dd.FGrid->onBackColor = [](QObject*, TColor) {};
  EXPECT_TRUE(dd.onBackColor);
  EXPECT_FALSE(dd.onAirBrushColor);

  dd.FGrid->MouseUp(Qt::LeftButton, Qt::NoModifier, Mid(11), Mid(5));
  EXPECT_EQ(fore, (std::vector<Pick>{{dd.FGrid, clRed}}));
  EXPECT_EQ(dd.ForeColor(), clRed);
  EXPECT_EQ(dd.BackColor(), clWhite);
  EXPECT_EQ(dd.AirBrushColor(), clRed);
}

TEST(ZelColorDropDown, OpenCloseAndNoReopen) {
  QWidget window;
  window.resize(600, 300);
  auto* dd = new TzelColorDropDown(&window);
  dd->setGeometry(512, 8, 23, 22);
  window.show();
  QApplication::processEvents();
  const QPoint inside = dd->mapToGlobal(QPoint(11, 11));

  dd->ButtonClick();
  ASSERT_TRUE(dd->FPopup->isVisible());
  EXPECT_EQ(dd->FPopup->pos(), dd->mapToGlobal(QPoint(0, 22)));
  EXPECT_EQ(dd->FPopup->font(), dd->font());
  EXPECT_TRUE(dd->FPopup->windowFlags() & Qt::FramelessWindowHint);

  // Picking colours leaves it open.
  dd->FGrid->MouseUp(Qt::LeftButton, Qt::NoModifier, 5, 5);
  EXPECT_TRUE(dd->FPopup->isVisible());

  // A press on the button closes it, and the click that follows does not reopen it.
  dd->PopupDeactivateAt(inside);
  EXPECT_FALSE(dd->FPopup->isVisible());
  EXPECT_EQ(dd->Tag, 1);
  dd->ButtonClick();
  EXPECT_FALSE(dd->FPopup->isVisible());
  EXPECT_EQ(dd->Tag, 0);
  // The next click opens it again.
  dd->ButtonClick();
  EXPECT_TRUE(dd->FPopup->isVisible());

  // A press elsewhere (the button's edge counts as outside) closes it; the next click reopens.
  for (QPoint outside : {dd->mapToGlobal(QPoint(0, 11)), dd->mapToGlobal(QPoint(11, 22)), QPoint(5, 280)}) {
    dd->PopupDeactivateAt(outside);
    EXPECT_FALSE(dd->FPopup->isVisible());
    EXPECT_EQ(dd->Tag, 0);
    dd->ButtonClick();
    EXPECT_TRUE(dd->FPopup->isVisible());
  }

  // The popup closing itself (as Qt does on a press outside) runs the same rule at the cursor.
  QCursor::setPos(inside);
  ASSERT_EQ(QCursor::pos(), inside);
  dd->FPopup->close();
  EXPECT_EQ(dd->Tag, 1);
  dd->click();
  EXPECT_FALSE(dd->FPopup->isVisible());
  dd->click();
  EXPECT_TRUE(dd->FPopup->isVisible());
  dd->PopupDeactivateAt(QPoint(5, 280));
}

// A frame of the fore colour (pen 3 wide on the box (3, 3)-(20, 19)) around a field of the
// back colour, with a bar of the airbrush colour (6, 9)-(17, 13), on the flat face.
TEST(ZelColorDropDown, PaintsFrameFieldAndBar) {
  TzelColorDropDown dd;
  dd.FGrid->MouseUp(Qt::LeftButton, Qt::NoModifier, Mid(4), Mid(2));   // blue 0000FF
  dd.FGrid->MouseUp(Qt::RightButton, Qt::NoModifier, Mid(4), Mid(4));  // lime 00FF00
  dd.Paint();
  const TCanvas& c = dd.Buffer().Canvas();
  ASSERT_EQ(dd.Buffer().Width(), 23);
  ASSERT_EQ(dd.Buffer().Height(), 22);
  const TColor face = ColorToRGB(clBtnFace), fore = clBlue, back = clLime, air = clRed;
  struct Case {
    int x, y;
    TColor color;
  } cases[] = {{0, 0, face},   {1, 10, face},  {21, 10, face}, {10, 20, face}, {22, 21, face},
               {2, 2, fore},   {4, 10, fore},  {20, 19, fore}, {10, 2, fore},  {10, 19, fore},
               {18, 12, fore}, {5, 5, back},   {17, 16, back}, {5, 10, back},  {17, 11, back},
               {10, 8, back},  {10, 13, back}, {6, 9, air},    {16, 12, air},  {11, 10, air}};
  for (auto k : cases) EXPECT_EQ(c.Pixels(k.x, k.y), k.color) << k.x << "," << k.y;

  dd.FGrid->MouseUp(Qt::LeftButton, Qt::ShiftModifier, Mid(0), Mid(0));
  dd.Paint();
  EXPECT_EQ(c.Pixels(11, 11), 0xFFFFF0);
}

// The same sequence through Qt's own events: the popup closes itself on a press outside it.
// Some platforms hand that press on to the button (same time stamp), others drop it; either
// way the popup must not reopen at once, and the next click must open it.
TEST(ZelColorDropDown, PressOnTheButtonThroughQtEvents) {
  QWidget window;
  window.resize(600, 300);
  auto* dd = new TzelColorDropDown(&window);
  dd->setGeometry(512, 8, 23, 22);
  window.show();
  QApplication::processEvents();
  const QPoint local(11, 11), global = dd->mapToGlobal(local);
  QCursor::setPos(global);
  auto send = [](QWidget* to, QEvent::Type type, QPoint pos, QPoint globalPos, quint64 time) {
    QMouseEvent e(type, pos, globalPos, Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    e.setTimestamp(time);
    QApplication::sendEvent(to, &e);
  };
  auto click = [&](quint64 time) {
    send(dd, QEvent::MouseButtonPress, local, global, time);
    send(dd, QEvent::MouseButtonRelease, local, global, time + 1);
  };
  auto pressOnPopup = [&](quint64 time) {
    send(dd->FPopup, QEvent::MouseButtonPress, dd->FPopup->mapFromGlobal(global), global, time);
  };

  click(100);
  ASSERT_TRUE(dd->FPopup->isVisible());
  // Handed on: the press that closed the popup reaches the button and its click is swallowed.
  pressOnPopup(200);
  EXPECT_FALSE(dd->FPopup->isVisible());
  EXPECT_EQ(dd->Tag, 1);
  click(200);
  EXPECT_FALSE(dd->FPopup->isVisible());
  EXPECT_EQ(dd->Tag, 0);
  click(300);
  ASSERT_TRUE(dd->FPopup->isVisible());
  // Dropped: the press never reaches the button; the next click opens the popup.
  pressOnPopup(400);
  EXPECT_FALSE(dd->FPopup->isVisible());
  click(500);
  EXPECT_TRUE(dd->FPopup->isVisible());
  EXPECT_EQ(dd->Tag, 0);
  dd->PopupDeactivateAt(QPoint(5, 280));
}
