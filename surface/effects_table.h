// The effects of the effects window as surface operations: one table binds each of the 55
// effect indices to its caption, its group in the tree, the main bar's set-up and the
// surface's wrapper. The effects window builds its tree and bars from it; vorbel-script and
// the tests run effects through it.
//
// A wrapper reads the four bar positions through TEffectBars. The window implements it over
// its scroll bars; TFixedBars holds positions given by a caller. FXPlasma is the one wrapper
// that moves a bar itself (extrabar up to 10); the bar's change handler then runs the
// selected effect once more, nested, before the wrapper goes on.
#pragma once
#include <array>
#include <functional>

namespace vorbel {

class TzelDrawImage;

// extrabar's range; cxbar and cybar run from 0 to the picture's width and height.
constexpr int ExtraBarMin = 1;
constexpr int ExtraBarMax = 300;

class TEffectBars {
 public:
  virtual ~TEffectBars() = default;
  virtual int EBar() const = 0;
  virtual int Extra() const = 0;
  virtual int CX() const = 0;
  virtual int CY() const = 0;
  // Moves extrabar from code, as the window's bar moves when set: held in its range, and a
  // change of position fires the bar's change handler.
  virtual void SetExtra(int Position) = 0;
};

// A scroll bar's position held inside Min..Max (Min wins when Max < Min).
constexpr int HoldInBar(int Position, int Min, int Max) {
  return Position > Max ? (Max < Min ? Min : Max) : Position < Min ? Min : Position;
}

// Positions given by the caller. SetExtra holds the value in extrabar's range and, when the
// position changes, calls OnExtraChanged (the window's change handler: run the effect again).
class TFixedBars : public TEffectBars {
 public:
  TFixedBars(int EBar, int Extra, int CX, int CY) : ebar_(EBar), extra_(Extra), cx_(CX), cy_(CY) {}
  int EBar() const override { return ebar_; }
  int Extra() const override { return extra_; }
  int CX() const override { return cx_; }
  int CY() const override { return cy_; }
  void SetExtra(int Position) override;
  std::function<void()> OnExtraChanged;

 private:
  int ebar_, extra_, cx_, cy_;
};

// SetBar's triple for the main bar: range Min..Max, then Position.
struct TBarSetup {
  int Max, Min, Position;
};

using TEffectRun = void (*)(TzelDrawImage& S, TEffectBars& Bars);

struct TEffectEntry {
  int Index;
  const char* Caption;
  const char* Group;  // the tree's group item above it ("Blur", "Noise", ...); "" at the top level
  TBarSetup Bar;
  TEffectRun Run;
};

constexpr int EffectCount = 55;

// Entries in index order, which is also the tree's order.
const std::array<TEffectEntry, EffectCount>& EffectsTable();

// Runs effect Index (0..54) with Bars; false for any other index.
bool RunEffect(TzelDrawImage& S, int Index, TEffectBars& Bars);

// Runs effect Index as a bar change of the window does after the item was chosen: each
// position held inside its bar's range (EBar by the item's set-up, extrabar 1..300, cxbar and
// cybar 0 .. the picture's width and height). A bar the effect moves fires the effect again.
bool RunEffectAt(TzelDrawImage& S, int Index, int EBar, int Extra, int CX, int CY);

}  // namespace vorbel
