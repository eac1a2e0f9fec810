// TkwAirBrush: lays soft dabs of colour onto any canvas. A dab is a Size x Size image of the
// chosen shape in Color (white where no paint is), mixed into the pixels under it by Intensity
// percent. A clock limits how often dabs may be laid: callers ask TimeToDraw before DrawDab.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/colors.h"

namespace vorbel {

class TCanvas;

enum TAirBrushShape : uint8_t {
  absRound,
  absSquare,
  absLeftSlash,
  absRightSlash,
  absHorizontal,
  absVertical,
  absSpray
};

class TkwAirBrush {
 public:
  // Defaults: Size 40, Color black, Intensity 10, Shape absRound, Interval 100 ms; the clock
  // starts at the host's current tick.
  TkwAirBrush();
  ~TkwAirBrush();
  TkwAirBrush(const TkwAirBrush&) = delete;
  TkwAirBrush& operator=(const TkwAirBrush&) = delete;

  int Size() const { return FSize; }
  // Accepted only when different and in 10..200; rebuilds the dab.
  void SetSize(int value);
  TColor Color() const { return FColor; }
  // Always stored; rebuilds the dab.
  void SetColor(TColor value);
  int Intensity() const { return FIntensity; }
  // Accepted only when different and in 1..100.
  void SetIntensity(int value);
  TAirBrushShape Shape() const { return FShape; }
  // Always stored; rebuilds the dab.
  void SetShape(TAirBrushShape value);
  int Interval() const { return FInterval; }
  // Stored as given.
  void SetInterval(int value) { FInterval = value; }

  // True, restarting the clock, when more than Interval ms have passed since the last True
  // (or since creation). The 32-bit tick may wrap in between.
  bool TimeToDraw();
  // Blends one dab centred at (x, y) into the canvas; does not consult the clock.
  void DrawDab(TCanvas& canvas, int x, int y);

  // The dab image: Size x Size, 24-bit, transparent white.
  const TBitmap& Dab() const { return *FDab; }
  uint32_t LastTick() const { return FLastTick; }

 private:
  void BuildDab();
  void BuildSprayDab();
  static void BlendDab(const TBitmap& back, const TBitmap& dab, long double amount, TBitmap& result);

  std::unique_ptr<TBitmap> FDab;
  int FIntensity = 10;
  int FSize = 40;
  TColor FColor = clBlack;
  TAirBrushShape FShape = absRound;
  int FInterval = 100;
  uint32_t FLastTick = 0;
};

}  // namespace vorbel
