// The effects of the effects window as surface operations. The table in effects_table.cpp is
// the one list of them: each row binds an effect index to its caption, its group in the tree,
// the set-up of every bar it reads and its wrapper (a function local to that file). The
// effects window builds its tree, bars and labels from it; vorbel-script and the tests run
// effects through it. Adding an effect means its engine operation and one row.
//
// A wrapper reads the four bar positions through TEffectBars. The window implements it over
// its scroll bars; TFixedBars holds positions given by a caller. Plasma is the one wrapper
// that moves a bar itself (extrabar up to 10); the bar's change handler then runs the
// selected effect once more, nested, before the wrapper goes on.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "effects/zelPaintFX.h"

namespace vorbel {

class TBitmap;
class TzelDrawImage;

// A bar's set-up: its range Min..Max and the Position it takes (in SetBar's order), and the
// caption the window shows beside it ("" for the main bar, which has none).
struct TBarSetup {
  int Max, Min, Position;
  const char* Caption = "";
};

// extrabar: one range and start for every effect that reads it; the window never resets it.
constexpr TBarSetup ExtraBar{300, 1, 1, "turb"};
constexpr int ExtraBarMin = ExtraBar.Min;
constexpr int ExtraBarMax = ExtraBar.Max;
// cxbar and cybar, the centre: from 0 to the picture's width (height), starting halfway, set
// each time the window is shown. CentreBar gives the set-up for an extent.
constexpr const char* CentreXCaption = "rot cx";
constexpr const char* CentreYCaption = "rot cy";
constexpr TBarSetup CentreBar(int Extent, const char* Caption = "") { return {Extent, 0, Extent / 2, Caption}; }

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

using TEffectRun = void (*)(TzelDrawImage& S, TEffectBars& Bars);

// The bars an effect reads besides the main one.
enum TBarsRead : uint8_t { ReadsMainOnly = 0, ReadsExtra = 1, ReadsCentre = 2 };

struct TEffectEntry {
  int Index;
  const char* Caption;
  const char* Group;  // the tree's group item above it ("Blur", "Noise", ...); "" at the top level
  TBarSetup Bar;      // the main bar (EBar), set when the item is chosen
  uint8_t Reads;      // TBarsRead flags: extrabar (set-up ExtraBar), cxbar and cybar (CentreBar)
  TEffectRun Run;
};

// The table's rows in index order, which is also the tree's order; EffectCount is its size.
std::span<const TEffectEntry> EffectsTable();
inline int EffectCount() { return static_cast<int>(EffectsTable().size()); }

// The two effects the surface computes itself, on any bitmap (the wrappers run them on FClip).
// Bmp sheared right by Amount percent of its height and squeezed back into its width; white
// where nothing lands. Pixels that land outside their row are dropped.
void ShearClip(TBitmap& Bmp, int Amount);
// The part of ShearClip's result from (Part.X, Part.Y) over Dst's size, from a 24-bit Src (the
// whole); white where nothing lands, as there.
void ShearClipPart(const TBitmap& Src, TBitmap& Dst, int Amount, const TzelPaintFX::TPart& Part);
// Every channel of Bmp (made 24-bit) through Table, Count times (nothing for Count <= 0).
void SplitLightClip(TBitmap& Bmp, const std::array<uint8_t, 256>& Table, int Count);

// Runs effect Index (0 .. EffectCount - 1) with Bars; false for any other index.
bool RunEffect(TzelDrawImage& S, int Index, TEffectBars& Bars);

// Runs effect Index as a bar change of the window does after the item was chosen: each
// position held inside its bar's range (EBar by the item's set-up, extrabar 1..300, cxbar and
// cybar 0 .. the picture's width and height). A bar the effect moves fires the effect again.
bool RunEffectAt(TzelDrawImage& S, int Index, int EBar, int Extra, int CX, int CY);

}  // namespace vorbel
