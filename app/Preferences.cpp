/*
 * Gives typed access to the stored settings and puts the theme and thread count into effect.
 * Getters validate what they find and fall back to a default; values read through ReadInt are
 * clamped to the same range when set, so what a setter wrote is not rejected on reading. Nothing
 * is cached here: each call goes to QSettings. Setters only store, so ApplyToProgram has to run
 * before a new theme or thread count shows.
 */
#include "app/Preferences.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>

#include "platform/parallel.h"
#include "surface/history.h"

namespace vorbel::prefs {

namespace {

constexpr const char* kJpegKey = "save/jpegQuality";
constexpr const char* kMetadataKey = "save/keepMetadata";
constexpr const char* kBudgetKey = "history/budgetMiB";
constexpr const char* kAutosaveKey = "autosave/intervalMinutes";
constexpr const char* kFitKey = "view/fitLargePictures";
constexpr const char* kGridKey = "view/pixelGridFromZoom";
constexpr const char* kThemeKey = "ui/theme";
constexpr const char* kThreadsKey = "threads";

// Parses the value as text, so a number stored as a string reads the same as a typed one. Out of
// range means the fallback, not the nearest bound: a JPEG quality of 150 gives 90, not 100.
int64_t ReadInt(const char* key, int64_t fallback, int64_t lo, int64_t hi) {
  const QVariant v = QSettings().value(key);
  if (!v.isValid()) return fallback;
  bool ok = false;
  const qlonglong n = v.toString().trimmed().toLongLong(&ok);
  return ok && n >= lo && n <= hi ? n : fallback;
}

// Accepts the usual spellings in either case, since the settings file can be edited by hand;
// another word gives the fallback, not false.
bool ReadBool(const char* key, bool fallback) {
  const QVariant v = QSettings().value(key);
  if (!v.isValid()) return fallback;
  const QString s = v.toString().trimmed().toLower();
  if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
  if (s == "false" || s == "0" || s == "no" || s == "off") return false;
  return fallback;
}

void Write(const char* key, const QVariant& value) { QSettings().setValue(key, value); }

}  // namespace

int JpegQuality() { return static_cast<int>(ReadInt(kJpegKey, kJpegQuality, 1, 100)); }
void SetJpegQuality(int quality) { Write(kJpegKey, std::clamp(quality, 1, 100)); }

bool KeepMetadata() { return ReadBool(kMetadataKey, true); }
void SetKeepMetadata(bool keep) { Write(kMetadataKey, keep); }

// Shifting by 20 turns bytes into MiB (1073741824 becomes 1024). The cap keeps an unlimited budget
// within the int range the preferences dialog casts to.
int64_t HistoryBudgetMiB() { return std::min<int64_t>(HistoryBudgetBytes() >> 20, int64_t(1) << 20); }
// Saturating: a value past the address space means no limit, garbage keeps the default.
int64_t HistoryBudgetBytes() { return HistoryBudgetOfSetting(QSettings().value(kBudgetKey).toString().toStdString()); }
void SetHistoryBudgetMiB(int64_t mib) { Write(kBudgetKey, qlonglong(std::clamp<int64_t>(mib, 1, int64_t(1) << 20))); }

int AutosaveIntervalMinutes() { return static_cast<int>(ReadInt(kAutosaveKey, kAutosaveMinutes, 0, 1440)); }
void SetAutosaveIntervalMinutes(int minutes) { Write(kAutosaveKey, std::clamp(minutes, 0, 1440)); }

bool FitLargePictures() { return ReadBool(kFitKey, true); }
void SetFitLargePictures(bool fit) { Write(kFitKey, fit); }

int PixelGridFromZoom() { return static_cast<int>(ReadInt(kGridKey, kPixelGridFromZoom, 200, 6400)); }
void SetPixelGridFromZoom(int percent) { Write(kGridKey, std::clamp(percent, 200, 6400)); }

QString ThemeKeyword(TTheme theme) {
  switch (theme) {
    case TTheme::Light: return "light";
    case TTheme::Dark: return "dark";
    case TTheme::System: break;
  }
  return "system";
}

// Compares with the words ThemeKeyword writes, so the two must change together; a missing or
// unknown word means System.
TTheme Theme() {
  const QString s = QSettings().value(kThemeKey).toString().trimmed().toLower();
  if (s == "light") return TTheme::Light;
  if (s == "dark") return TTheme::Dark;
  return TTheme::System;
}
void SetTheme(TTheme theme) { Write(kThemeKey, ThemeKeyword(theme)); }

int Threads() { return static_cast<int>(ReadInt(kThreadsKey, 0, 0, 1024)); }
void SetThreads(int threads) { Write(kThreadsKey, std::clamp(threads, 0, 1024)); }

QSize NewPictureSize() {
  // The fallback 0 lies outside 1..100000, so it marks a side as missing or bad. One bad side
  // discards both: width 1200 with an unreadable height gives 800 x 600, not a mixed size.
  const int64_t w = ReadInt("new/width", 0, 1, 100000), h = ReadInt("new/height", 0, 1, 100000);
  return w && h ? QSize(static_cast<int>(w), static_cast<int>(h)) : QSize(800, 600);
}
void SetNewPictureSize(QSize size) {
  Write("new/width", std::clamp(size.width(), 1, 100000));
  Write("new/height", std::clamp(size.height(), 1, 100000));
}

TColor NewPictureBackground() {
  // "#RRGGBB"
  const QString s = QSettings().value("new/background").toString().trimmed();
  // The length and "#" are checked first, then ok is reused for the hex parse. "#FF8000" becomes
  // 0xFF8000, which splits into 255, 128 and 0.
  bool ok = s.size() == 7 && s.startsWith('#');
  const uint v = ok ? s.mid(1).toUInt(&ok, 16) : 0;
  return ok ? RGB((v >> 16) & 255, (v >> 8) & 255, v & 255) : clWhite;
}
// Pads each channel to two digits, so a red of 5 is written "05" and the text keeps the seven
// characters the reader insists on.
void SetNewPictureBackground(TColor c) {
  Write("new/background", QString("#%1%2%3")
                              .arg(GetRValue(c), 2, 16, QChar('0'))
                              .arg(GetGValue(c), 2, 16, QChar('0'))
                              .arg(GetBValue(c), 2, 16, QChar('0')));
}

namespace {

QPalette DarkPalette() {
  QPalette p;
  const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(127, 127, 127);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(42, 130, 218));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::PlaceholderText, disabled);
  // Has to follow the calls above: setColor without a group sets the disabled group too and would
  // overwrite these greys.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  return p;
}

}  // namespace

void ApplyToProgram() {
  // The environment's VORBEL_THREADS wins over the setting (benchmarks and tests set it).
  if (qEnvironmentVariableIsEmpty("VORBEL_THREADS")) SetThreadCount(Threads());
  // Without an application object there is no style or palette to set, and the statics below stay
  // uninitialised until a call that has one.
  if (!qApp) return;
  // Captured once, on the first call that gets here, before the switch replaces the style and
  // palette. Later calls use them to return to System after Light or Dark, so nothing else should
  // change the look before that first call.
  static const QString systemStyle = qApp->style() ? qApp->style()->name() : QString();
  static const QPalette systemPalette = QApplication::palette();
  switch (Theme()) {
    case TTheme::System:
      if (!systemStyle.isEmpty()) QApplication::setStyle(QStyleFactory::create(systemStyle));
      QApplication::setPalette(systemPalette);
      break;
    case TTheme::Light:
      QApplication::setStyle(QStyleFactory::create("Fusion"));
      // The style is installed first because the palette is asked of the style now in use.
      QApplication::setPalette(QApplication::style()->standardPalette());
      break;
    case TTheme::Dark:
      QApplication::setStyle(QStyleFactory::create("Fusion"));
      QApplication::setPalette(DarkPalette());
      break;
  }
}

}  // namespace vorbel::prefs
