// Font lookup through fontconfig and monochrome glyph rendering through FreeType.
//
// A TFont resolves to a font file (family, weight, slant); families fontconfig does not have fall
// back to DejaVu Sans. Bold and italic come from the matched file when it has them, otherwise
// they are synthesised (emboldened outline, sheared outline). Each file at each size is one
// cached FT_Face together with its line metrics and the advances of the characters seen so far.
// All FreeType and fontconfig state sits behind one mutex.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/bitmap.h"
#include "platform/canvas.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORBEL_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORBEL_LSAN 1
#endif
#endif
#ifdef VORBEL_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace vorbel::fonts {
namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr int kDefaultEm = 11;                        // a height of 0 means the default character height
constexpr size_t kMaxFaces = 24;                      // cached FT_Face objects
constexpr size_t kMaxResolved = 256;                  // cached family look-ups
constexpr size_t kMaxGlyphInfos = 65536;              // cached advances per face
constexpr size_t kMaxUprightBytes = size_t{8} << 20;  // cached upright glyph bitmaps per face
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;

// ---- UTF-8 -----------------------------------------------------------------------------------

// Decodes the code point at text[pos] and advances pos; malformed bytes give U+FFFD, one byte each.
uint32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  uint32_t cp = 0, min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return cp;
}

// ---- family look-up --------------------------------------------------------------------------

struct FontFile {
  std::string Path;
  int Index = 0;
  bool Embolden = false;  // bold asked for, the file is not bold
  bool Oblique = false;   // italic asked for, the file is upright
};

// Family names compare as fontconfig does: ignoring case and blanks.
bool SameFamily(std::string_view a, std::string_view b) {
  const auto folded = [](std::string_view s) {
    std::string out;
    for (char c : s)
      if (c != ' ') out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return out;
  };
  return folded(a) == folded(b);
}

bool IsGenericFamily(const std::string& name) {
  static const char* const kGeneric[] = {"sans-serif", "sans", "serif", "monospace", "mono", "system-ui"};
  for (const char* g : kGeneric)
    if (SameFamily(name, g)) return true;
  return false;
}

// Asks fontconfig for the family; with `exact` the match must carry that family name.
bool MatchFamily(const std::string& family, bool bold, bool italic, bool exact, FontFile& out) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return false;

  bool ok = true;
  if (exact) {
    ok = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      if (SameFamily(reinterpret_cast<const char*>(name), family)) ok = true;
  }
  FcBool scalable = FcFalse;
  if (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) ok = false;
  FcChar8* file = nullptr;
  if (ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    out.Path = reinterpret_cast<const char*>(file);
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    out.Index = index;
    out.Embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
    out.Oblique = italic && slant == FC_SLANT_ROMAN;
  } else {
    ok = false;
  }
  FcPatternDestroy(match);
  return ok;
}

// ---- cached faces ----------------------------------------------------------------------------

struct GlyphInfo {
  FT_UInt Index = 0;
  int Advance = 0;
};

// A rendered glyph of upright text, rows top first; (Left, Top) is its top-left pixel relative
// to the glyph origin on the baseline, y down.
struct UprightGlyph {
  int Left = 0, Top = 0, Rows = 0, Cols = 0, Pitch = 0;
  std::vector<unsigned char> Bits;
};

struct Face {
  FT_Face Ft = nullptr;
  LineMetrics Line;
  double EmPixels = 0;                       // pixels per em
  int UnderlineTop = 0, UnderlineThick = 1;  // rows below the top of the cell box
  int StrikeTop = 0, StrikeThick = 1;
  bool Embolden = false, Oblique = false;
  std::unordered_map<uint32_t, GlyphInfo> Glyphs;
  std::unordered_map<FT_UInt, UprightGlyph> Upright;
  size_t UprightBytes = 0;
  uint64_t LastUse = 0;

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (Ft) FT_Done_Face(Ft);
  }
};

int RoundInt(double v) { return static_cast<int>(std::lround(v)); }

// Pixel size asked for by a font height: negative = em height, positive = cell height, 0 = the
// default em height; magnitudes outside kMinPixelSize..kMaxPixelSize are clamped.
int NormalisedHeight(int height) {
  if (height == 0) return -kDefaultEm;
  int64_t mag = std::clamp<int64_t>(std::llabs(static_cast<int64_t>(height)), kMinPixelSize, kMaxPixelSize);
  return height < 0 ? static_cast<int>(-mag) : static_cast<int>(mag);
}

// Sets the size and works out the metrics; false when FreeType refuses the face.
bool SetUp(Face& f, int height) {
  FT_Face ft = f.Ft;
  if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) return false;
  const double upem = ft->units_per_EM;
  double asc = 0, desc = 0;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  } else if (ft->ascender - ft->descender > 0) {
    asc = ft->ascender;
    desc = -ft->descender;
  } else {
    asc = 0.8 * upem;
    desc = 0.2 * upem;
  }
  double em = 0;
  if (height < 0) {
    em = -height;
    int cell = std::max(1, RoundInt((asc + desc) * em / upem));
    f.Line.Ascent = std::min(cell, RoundInt(asc * em / upem));
    f.Line.Descent = cell - f.Line.Ascent;
  } else {
    em = height * upem / (asc + desc);
    f.Line.Ascent = std::min(height, RoundInt(height * asc / (asc + desc)));
    f.Line.Descent = height - f.Line.Ascent;
  }
  FT_F26Dot6 size26 = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(em * 64)));
  if (FT_Set_Char_Size(ft, 0, size26, 72, 72) != 0) return false;
  f.EmPixels = size26 / 64.0;
  const double scale = f.EmPixels / upem;

  // Underline: FreeType gives the centre of the stroke relative to the baseline (up positive).
  f.UnderlineThick = std::max(1, RoundInt(ft->underline_thickness * scale));
  int centre =
      ft->underline_thickness > 0 ? RoundInt(-ft->underline_position * scale) : std::max(1, f.Line.Descent / 2);
  f.UnderlineTop = f.Line.Ascent + centre - f.UnderlineThick / 2;
  // Strike-out: the OS/2 table gives the top of the stroke above the baseline.
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    f.StrikeThick = std::max(1, RoundInt(os2->yStrikeoutSize * scale));
    f.StrikeTop = f.Line.Ascent - RoundInt(os2->yStrikeoutPosition * scale);
  } else {
    f.StrikeThick = f.UnderlineThick;
    f.StrikeTop = f.Line.Ascent - RoundInt(0.25 * f.EmPixels) - f.StrikeThick / 2;
  }
  return true;
}

// Loads a glyph into the face's slot with the synthetic styles applied.
bool LoadGlyph(Face& f, FT_UInt index) {
  if (FT_Load_Glyph(f.Ft, index, kLoadFlags) != 0) return false;
  FT_GlyphSlot slot = f.Ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (f.Embolden) {
    // Synthetic bold: every stem grows to the right by whole pixels (at least one, about a
    // 24th of the em), so the glyphs stay on the pixel grid and the advance grows as much.
    FT_Pos strength = std::max<FT_Pos>(64, (std::lround(f.EmPixels * 64 / 24) + 32) & ~FT_Pos{63});
    FT_Outline_EmboldenXY(&slot->outline, strength, 0);
    FT_Outline_Translate(&slot->outline, strength / 2, 0);
    slot->advance.x += strength;
  }
  if (f.Oblique) FT_GlyphSlot_Oblique(slot);
  return true;
}

// Renders the loaded outline in the slot; false when FreeType cannot.
bool RenderMono(FT_GlyphSlot slot) {
  return FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
}

// First row of a FreeType bitmap whatever the sign of its pitch.
const unsigned char* FirstRow(const FT_Bitmap& bm) {
  return bm.pitch >= 0 ? bm.buffer : bm.buffer - static_cast<ptrdiff_t>(bm.pitch) * (static_cast<int>(bm.rows) - 1);
}

// The upright bitmap of a glyph, rendered once per face; nullptr when it cannot be rendered.
const UprightGlyph* Upright(Face& f, FT_UInt index) {
  auto it = f.Upright.find(index);
  if (it != f.Upright.end()) return &it->second;
  if (!LoadGlyph(f, index) || !RenderMono(f.Ft->glyph)) return nullptr;
  const FT_GlyphSlot slot = f.Ft->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  UprightGlyph g;
  g.Left = slot->bitmap_left;
  g.Top = -slot->bitmap_top;
  g.Rows = static_cast<int>(bm.rows);
  g.Cols = static_cast<int>(bm.width);
  g.Pitch = (g.Cols + 7) / 8;
  g.Bits.resize(static_cast<size_t>(g.Rows) * g.Pitch);
  const unsigned char* src = FirstRow(bm);
  for (int r = 0; r < g.Rows; ++r)
    std::copy_n(src + static_cast<ptrdiff_t>(r) * bm.pitch, g.Pitch, g.Bits.data() + static_cast<size_t>(r) * g.Pitch);
  if (f.UprightBytes + g.Bits.size() > kMaxUprightBytes) {
    f.Upright.clear();
    f.UprightBytes = 0;
  }
  f.UprightBytes += g.Bits.size();
  return &f.Upright.emplace(index, std::move(g)).first->second;
}

class FontSystem {
 public:
  static FontSystem& Get() {
    static FontSystem system;
    return system;
  }
  std::mutex Mutex;

  // The face for a font, or nullptr when no usable font file exists at all.
  Face* Acquire(const TFont& font) {
    if (!library_) return nullptr;
    const TFontStyles st = font.Style();
    const FontFile* file = Resolve(font.Name(), st.Bold, st.Italic);
    if (!file) return nullptr;
    const int height = NormalisedHeight(font.Height());
    auto key = std::make_tuple(file->Path, file->Index, file->Embolden, file->Oblique, height);
    auto it = faces_.find(key);
    if (it != faces_.end()) {
      it->second->LastUse = ++clock_;
      return it->second.get();
    }
    if (faces_.size() >= kMaxFaces) {
      auto oldest = std::min_element(faces_.begin(), faces_.end(), [](const auto& a, const auto& b) {
        return a.second->LastUse < b.second->LastUse;
      });
      faces_.erase(oldest);
    }
    auto face = std::make_unique<Face>();
    if (FT_New_Face(library_, file->Path.c_str(), file->Index, &face->Ft) != 0) {
      face->Ft = nullptr;
      return nullptr;
    }
    face->Embolden = file->Embolden;
    face->Oblique = file->Oblique;
    if (!SetUp(*face, height)) return nullptr;
    face->LastUse = ++clock_;
    Face* raw = face.get();
    faces_.emplace(std::move(key), std::move(face));
    return raw;
  }

  // Glyph index and advance of a character, cached per face.
  GlyphInfo Glyph(Face& f, uint32_t cp) {
    auto it = f.Glyphs.find(cp);
    if (it != f.Glyphs.end()) return it->second;
    if (f.Glyphs.size() >= kMaxGlyphInfos) f.Glyphs.clear();
    GlyphInfo g;
    g.Index = FT_Get_Char_Index(f.Ft, cp);
    if (LoadGlyph(f, g.Index)) g.Advance = static_cast<int>((f.Ft->glyph->advance.x + 32) >> 6);
    f.Glyphs.emplace(cp, g);
    return g;
  }

 private:
  FontSystem() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
      // Fontconfig loses a few bytes while parsing its configuration files; that is its own
      // one-time state, so the leak checker is told to ignore what the loading allocates.
#ifdef VORBEL_LSAN
    __lsan_disable();
#endif
    FcInit();
#ifdef VORBEL_LSAN
    __lsan_enable();
#endif
  }
  ~FontSystem() {
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
  }

  const FontFile* Resolve(const std::string& name, bool bold, bool italic) {
    std::string family = name.empty() ? kFallbackFamily : name;
    auto key = std::make_tuple(family, bold, italic);
    auto it = resolved_.find(key);
    if (it != resolved_.end()) return it->second ? &*it->second : nullptr;
    if (resolved_.size() >= kMaxResolved) resolved_.clear();
    FontFile file;
    bool found = MatchFamily(family, bold, italic, !IsGenericFamily(family), file) ||
                 MatchFamily(kFallbackFamily, bold, italic, true, file) ||
                 MatchFamily(kFallbackFamily, bold, italic, false, file);
    auto& slot = resolved_[key];
    if (found) slot = file;
    return slot ? &*slot : nullptr;
  }

  FT_Library library_ = nullptr;
  std::map<std::tuple<std::string, bool, bool>, std::optional<FontFile>> resolved_;
  std::map<std::tuple<std::string, int, bool, bool, int>, std::unique_ptr<Face>> faces_;
  uint64_t clock_ = 0;
};

// Metrics of a font with no usable file, so that layout code still gets sane numbers.
LineMetrics ApproximateMetrics(const TFont& font) {
  int h = NormalisedHeight(font.Height());
  LineMetrics m;
  if (h < 0) {
    m.Ascent = RoundInt(-h * 0.93);
    m.Descent = RoundInt(-h * 1.16) - m.Ascent;
  } else {
    m.Ascent = RoundInt(h * 0.8);
    m.Descent = h - m.Ascent;
  }
  return m;
}

// ---- rasterising -----------------------------------------------------------------------------

// Rotation by the escapement, exact for multiples of 90 degrees.
struct Rotation {
  double Cos = 1, Sin = 0;
  explicit Rotation(int tenths) {
    int t = tenths % 3600;
    if (t < 0) t += 3600;
    switch (t) {
      case 0: break;
      case 900:
        Cos = 0;
        Sin = 1;
        break;
      case 1800:
        Cos = -1;
        Sin = 0;
        break;
      case 2700:
        Cos = 0;
        Sin = -1;
        break;
      default: {
        double a = t * std::numbers::pi / 1800.0;
        Cos = std::cos(a);
        Sin = std::sin(a);
      }
    }
  }
};

// A colour prepared for the bitmap's pixel format, so that 8-bit pictures look up their palette
// entry once rather than per pixel.
struct Ink {
  uint8_t Bytes[3] = {0, 0, 0};
  int Size = 3;     // bytes from one pixel to the next
  int Written = 3;  // bytes written: the fourth byte of 32-bit pixels is left alone
  Ink(const TBitmap& b, TColor rgb) {
    Size = b.BytesPerPixel();
    Written = Size == 1 ? 1 : 3;
    if (Size == 1) {
      Bytes[0] = TBitmap::NearestIndex(rgb);
    } else {
      Bytes[0] = static_cast<uint8_t>(GetBValue(rgb));
      Bytes[1] = static_cast<uint8_t>(GetGValue(rgb));
      Bytes[2] = static_cast<uint8_t>(GetRValue(rgb));
    }
  }
};

// Writes pixels of one line into the bitmap inside a clip rectangle, tracking what changed.
class Painter {
 public:
  Painter(TBitmap& bmp, const TRect& clip, int x, int y, const Rotation& rot)
      : bmp_(bmp), clip_(clip), x_(x), y_(y), rot_(rot) {}

  // Screen position of the text-space point (u along the baseline, v down from the cell top).
  double ScreenX(double u, double v) const { return x_ + u * rot_.Cos + v * rot_.Sin; }
  double ScreenY(double u, double v) const { return y_ - u * rot_.Sin + v * rot_.Cos; }

  // Screen coordinates pulled into the clip rectangle before they become integers.
  int ClampX(double v) const { return static_cast<int>(std::clamp<double>(v, clip_.Left, clip_.Right)); }
  int ClampY(double v) const { return static_cast<int>(std::clamp<double>(v, clip_.Top, clip_.Bottom)); }

  // Fills the text-space rectangle [u0, u1) x [v0, v1): the pixels whose centres lie inside.
  void FillBox(double u0, double u1, double v0, double v1, const Ink& ink) {
    if (u1 <= u0 || v1 <= v0) return;
    if (rot_.Cos == 1 && rot_.Sin == 0) {
      // Upright: the pixel centres x + 0.5 in [x + u0, x + u1), likewise for the rows.
      int l = ClampX(std::ceil(x_ + u0 - 0.5));
      int r = ClampX(std::ceil(x_ + u1 - 0.5));
      int t = ClampY(std::ceil(y_ + v0 - 0.5));
      int b = ClampY(std::ceil(y_ + v1 - 0.5));
      for (int py = t; py < b; ++py) Span(py, l, r, ink);
      return;
    }
    double xs[4] = {ScreenX(u0, v0), ScreenX(u1, v0), ScreenX(u0, v1), ScreenX(u1, v1)};
    double ys[4] = {ScreenY(u0, v0), ScreenY(u1, v0), ScreenY(u0, v1), ScreenY(u1, v1)};
    double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    int l = ClampX(std::floor(minX));
    int r = ClampX(std::ceil(maxX));
    int t = ClampY(std::floor(minY));
    int b = ClampY(std::ceil(maxY));
    // The box is convex, so the pixels inside it form one run per row.
    for (int py = t; py < b; ++py) {
      double dy = py + 0.5 - y_;
      int first = 0, last = -1;
      bool any = false;
      for (int px = l; px < r; ++px) {
        double dx = px + 0.5 - x_;
        double u = dx * rot_.Cos - dy * rot_.Sin;
        double v = dx * rot_.Sin + dy * rot_.Cos;
        if (u >= u0 && u < u1 && v >= v0 && v < v1) {
          if (!any) first = px;
          any = true;
          last = px;
        }
      }
      if (any) Span(py, first, last + 1, ink);
    }
  }

  // Copies the set bits of a monochrome bitmap whose top-left pixel lands on (left, top).
  void Blit(const unsigned char* first, ptrdiff_t pitch, int rows, int cols, int left, int top, const Ink& ink) {
    const int r0 = std::max(0, clip_.Top - top), r1 = std::min(rows, clip_.Bottom - top);
    const int c0 = std::max(0, clip_.Left - left), c1 = std::min(cols, clip_.Right - left);
    for (int r = r0; r < r1; ++r) {
      const unsigned char* row = first + r * pitch;
      for (int c = c0; c < c1; ++c)
        if (row[c >> 3] & (0x80 >> (c & 7))) Put(left + c, top + r, ink);
    }
  }

  const TRect& Clip() const { return clip_; }
  const TRect& Changed() const { return changed_; }

 private:
  void Put(int px, int py, const Ink& ink) {
    uint8_t* p = bmp_.ScanLine(py) + static_cast<size_t>(px) * ink.Size;
    for (int i = 0; i < ink.Written; ++i) p[i] = ink.Bytes[i];
    Mark(px, py, px + 1);
  }

  // Pixels l..r-1 of row py, already clipped.
  void Span(int py, int l, int r, const Ink& ink) {
    if (r <= l) return;
    uint8_t* p = bmp_.ScanLine(py) + static_cast<size_t>(l) * ink.Size;
    for (int px = l; px < r; ++px, p += ink.Size)
      for (int i = 0; i < ink.Written; ++i) p[i] = ink.Bytes[i];
    Mark(l, py, r);
  }

  void Mark(int l, int py, int r) {
    if (changed_.IsEmpty()) {
      changed_ = TRect{l, py, r, py + 1};
    } else {
      changed_.Left = std::min(changed_.Left, l);
      changed_.Top = std::min(changed_.Top, py);
      changed_.Right = std::max(changed_.Right, r);
      changed_.Bottom = std::max(changed_.Bottom, py + 1);
    }
  }

  TBitmap& bmp_;
  TRect clip_;
  int x_, y_;
  Rotation rot_;
  TRect changed_{};
};

// Saturating sum of advances, kept well inside int for coordinate arithmetic.
constexpr int64_t kMaxWidth = INT_MAX / 4;

}  // namespace

TRect FillRect(TBitmap& bitmap, const TRect& r, TColor rgb) {
  TRect c = IntersectRect(r, TRect{0, 0, bitmap.Width(), bitmap.Height()});
  if (c.IsEmpty()) return TRect{};
  const Ink ink(bitmap, rgb);
  for (int y = c.Top; y < c.Bottom; ++y) {
    uint8_t* p = bitmap.ScanLine(y) + static_cast<size_t>(c.Left) * ink.Size;
    for (int x = c.Left; x < c.Right; ++x, p += ink.Size)
      for (int i = 0; i < ink.Written; ++i) p[i] = ink.Bytes[i];
  }
  bitmap.MarkChanged(c);
  return c;
}

LineMetrics Metrics(const TFont& font) {
  FontSystem& fs = FontSystem::Get();
  std::lock_guard lock(fs.Mutex);
  Face* f = fs.Acquire(font);
  return f ? f->Line : ApproximateMetrics(font);
}

std::vector<Prefix> PrefixWidths(const TFont& font, std::string_view text) {
  std::vector<Prefix> out;
  FontSystem& fs = FontSystem::Get();
  std::lock_guard lock(fs.Mutex);
  Face* f = fs.Acquire(font);
  int64_t w = 0;
  for (size_t pos = 0; pos < text.size();) {
    uint32_t cp = NextCodePoint(text, pos);
    if (f) w = std::min(kMaxWidth, w + fs.Glyph(*f, cp).Advance);
    out.push_back(Prefix{pos, static_cast<int>(w)});
  }
  return out;
}

int Width(const TFont& font, std::string_view text) {
  FontSystem& fs = FontSystem::Get();
  std::lock_guard lock(fs.Mutex);
  Face* f = fs.Acquire(font);
  if (!f) return 0;
  int64_t w = 0;
  for (size_t pos = 0; pos < text.size();) w = std::min(kMaxWidth, w + fs.Glyph(*f, NextCodePoint(text, pos)).Advance);
  return static_cast<int>(w);
}

TRect Render(TBitmap& bitmap, const TFont& font, int x, int y, std::string_view text, const Paint& paint) {
  TRect clip = IntersectRect(paint.Clip, TRect{0, 0, bitmap.Width(), bitmap.Height()});
  if (clip.IsEmpty()) return TRect{};
  FontSystem& fs = FontSystem::Get();
  std::lock_guard lock(fs.Mutex);
  Face* f = fs.Acquire(font);
  if (!f) return TRect{};

  struct Placed {
    GlyphInfo Glyph;
    int64_t PenX;
  };
  std::vector<Placed> glyphs;
  int64_t width = 0;
  for (size_t pos = 0; pos < text.size();) {
    GlyphInfo g = fs.Glyph(*f, NextCodePoint(text, pos));
    glyphs.push_back(Placed{g, width});
    width = std::min(kMaxWidth, width + g.Advance);
  }

  const Rotation rot(font.Escapement());
  Painter painter(bitmap, clip, x, y, rot);
  const LineMetrics& line = f->Line;
  const Ink ink(bitmap, paint.Color);
  if (paint.FillBackground)
    painter.FillBox(0, static_cast<double>(width), 0, line.Cell(), Ink(bitmap, paint.Background));

  // Glyphs whose origin lies this far outside the clip cannot reach it.
  const double reach = 3 * f->EmPixels + 8;
  const FT_Matrix matrix{
      static_cast<FT_Fixed>(std::lround(rot.Cos * 65536)), static_cast<FT_Fixed>(std::lround(-rot.Sin * 65536)),
      static_cast<FT_Fixed>(std::lround(rot.Sin * 65536)), static_cast<FT_Fixed>(std::lround(rot.Cos * 65536))};
  const bool rotated = font.Escapement() % 3600 != 0;
  for (const Placed& p : glyphs) {
    double ox = painter.ScreenX(static_cast<double>(p.PenX), line.Ascent);
    double oy = painter.ScreenY(static_cast<double>(p.PenX), line.Ascent);
    if (ox < clip.Left - reach || ox > clip.Right + reach || oy < clip.Top - reach || oy > clip.Bottom + reach)
      continue;
    if (!rotated) {
      // Upright text sits on whole pixels: the cached bitmap serves every time.
      if (const UprightGlyph* g = Upright(*f, p.Glyph.Index))
        painter.Blit(g->Bits.data(), g->Pitch, g->Rows, g->Cols, static_cast<int>(ox) + g->Left,
                     static_cast<int>(oy) + g->Top, ink);
      continue;
    }
    if (!LoadGlyph(*f, p.Glyph.Index)) continue;
    FT_GlyphSlot slot = f->Ft->glyph;
    // FreeType works with y up: the origin goes to (ox, -oy), split into whole pixels and a
    // fraction that moves the outline before rendering.
    double ix = std::floor(ox), iy = std::floor(-oy);
    FT_Outline_Transform(&slot->outline, &matrix);
    FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((ox - ix) * 64)),
                         static_cast<FT_Pos>(std::lround((-oy - iy) * 64)));
    if (!RenderMono(slot)) continue;
    const FT_Bitmap& bm = slot->bitmap;
    painter.Blit(FirstRow(bm), bm.pitch, static_cast<int>(bm.rows), static_cast<int>(bm.width),
                 static_cast<int>(ix) + slot->bitmap_left, -(static_cast<int>(iy) + slot->bitmap_top), ink);
  }

  const TFontStyles st = font.Style();
  if (st.Underline)
    painter.FillBox(0, static_cast<double>(width), f->UnderlineTop, f->UnderlineTop + f->UnderlineThick, ink);
  if (st.StrikeOut) painter.FillBox(0, static_cast<double>(width), f->StrikeTop, f->StrikeTop + f->StrikeThick, ink);

  bitmap.MarkChanged(painter.Changed());
  return painter.Changed();
}

}  // namespace vorbel::fonts
