// The program's settings, read typed in one place. Every reader returns the default when the
// value is missing or cannot be read as its type or lies outside its range, so a damaged
// settings file never stops the program. Stored with QSettings under organisation and
// application "Vorbel" (SetUpApplication sets both).
#pragma once
#include <QSize>
#include <QString>
#include <cstdint>

#include "platform/colors.h"

namespace vorbel::prefs {

// The quality a JPEG save from the window asks first: the last one used, 90 until then (1..100).
constexpr int kJpegQuality = 90;
int JpegQuality();
void SetJpegQuality(int quality);

// Whether saving keeps the picture's metadata (true unless set).
bool KeepMetadata();
void SetKeepMetadata(bool keep);

// The memory the history may hold, in MiB (1 .. 1 << 20; 1024 unless set).
int64_t HistoryBudgetMiB();    // for the dialog: at most 1 TiB shown
int64_t HistoryBudgetBytes();  // what the history is given
void SetHistoryBudgetMiB(int64_t mib);

// Minutes between autosaves, 0 = off (0 .. 1440; 2 unless set).
constexpr int kAutosaveMinutes = 2;
int AutosaveIntervalMinutes();
void SetAutosaveIntervalMinutes(int minutes);

// Whether a picture larger than the view opens fitted (true unless set).
bool FitLargePictures();
void SetFitLargePictures(bool fit);

// The zoom in percent from which View > Pixel Grid draws (200 .. 6400; 800 unless set).
constexpr int kPixelGridFromZoom = 800;
int PixelGridFromZoom();
void SetPixelGridFromZoom(int percent);

// The colours of the windows: the system's, or Fusion's light or dark palette.
enum class TTheme { System, Light, Dark };
TTheme Theme();
void SetTheme(TTheme theme);
QString ThemeKeyword(TTheme theme);  // "system", "light", "dark"

// Threads for picture work; 0 (the default) = all cores (0 .. 1024).
int Threads();
void SetThreads(int threads);

// File > New...: the size and background last used (800 x 600 white until then).
QSize NewPictureSize();
void SetNewPictureSize(QSize size);
TColor NewPictureBackground();
void SetNewPictureBackground(TColor colour);

// Applies the settings that act on the whole program: the theme and the thread count.
void ApplyToProgram();

}  // namespace vorbel::prefs
