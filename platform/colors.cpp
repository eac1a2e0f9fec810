/*
 * Turns colour values into plain RGB and converts them to and from text. One name table serves
 * both text directions, and a value missing from it is written as eight hex digits that
 * StringToColor reads back to the same value. System colours keep their index through the text
 * conversions; only ColorToRGB replaces them, using a fixed palette.
 */
#include "platform/colors.h"

#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"

namespace vorbel {

namespace {

// RGB of the system colours, by index (as TColor values).
TColor SystemRGB(int index) {
  switch (index) {
    case 0: return RGB(0xC8, 0xC8, 0xC8);   // scroll bar
    case 1: return RGB(0x00, 0x00, 0x00);   // desktop
    case 2: return RGB(0x99, 0xB4, 0xD1);   // active caption
    case 3: return RGB(0xBF, 0xCD, 0xDB);   // inactive caption
    case 4: return RGB(0xF0, 0xF0, 0xF0);   // menu
    case 5: return RGB(0xFF, 0xFF, 0xFF);   // window
    case 6: return RGB(0x64, 0x64, 0x64);   // window frame
    case 7: return RGB(0x00, 0x00, 0x00);   // menu text
    case 8: return RGB(0x00, 0x00, 0x00);   // window text
    case 9: return RGB(0x00, 0x00, 0x00);   // caption text
    case 13: return RGB(0x00, 0x78, 0xD7);  // highlight
    case 14: return RGB(0xFF, 0xFF, 0xFF);  // highlight text
    case 15: return RGB(0xF0, 0xF0, 0xF0);  // button face
    case 16: return RGB(0xA0, 0xA0, 0xA0);  // button shadow
    case 17: return RGB(0x6D, 0x6D, 0x6D);  // grey text
    case 18: return RGB(0x00, 0x00, 0x00);  // button text
    case 20: return RGB(0xFF, 0xFF, 0xFF);  // button highlight
    case 21: return RGB(0x69, 0x69, 0x69);  // 3D dark shadow
    case 22: return RGB(0xE3, 0xE3, 0xE3);  // 3D light
    case 23: return RGB(0x00, 0x00, 0x00);  // info text
    case 24: return RGB(0xFF, 0xFF, 0xE1);  // info background
    // Indices without an entry, such as 10 to 12, 19 and those above 24, get the button face grey.
    default: return RGB(0xF0, 0xF0, 0xF0);
  }
}

struct NamedColor {
  const char* name;
  TColor color;
};

// Names match exactly, including case. System colours not listed here, such as clMenu, are written
// as hex: $FF000004.
constexpr NamedColor kNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clBtnFace", clBtnFace},
    {"clBtnHighlight", clBtnHighlight},
    {"clBtnShadow", clBtnShadow},
    {"clWindow", clWindow},
    {"clWindowText", clWindowText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
};

}  // namespace

TColor ColorToRGB(TColor c) {
  // Only a high byte of exactly FF selects the palette: clWindow, 0xFF000005, gives index 5 and so
  // white. clNone and clDefault fall through to the mask and become white and black.
  if ((static_cast<uint32_t>(c) & 0xFF000000u) == 0xFF000000u) return SystemRGB(c & 0xFF);
  return c & 0x00FFFFFF;
}

TColor StringToColor(const std::string& s) {
  for (const auto& n : kNames)
    if (s == n.name) return n.color;
  if (s.empty()) throw EVorbelError("'' is not a valid color value");
  const char* p = s.c_str();
  int base = 10;
  if (*p == '$') {
    base = 16;
    ++p;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  char* end = nullptr;
  long long v = std::strtoll(p, &end, base);
  // Rejects a bare prefix, trailing characters and values outside 32 bits; strtoll saturates on
  // overflow, so huge numbers fail the range test too. The range spans signed and unsigned
  // spellings: -16777211 and 4278190085 both give clWindow.
  if (end == p || *end != '\0' || v < INT32_MIN || v > 0xFFFFFFFFLL)
    throw EVorbelError("'" + s + "' is not a valid color value");
  return static_cast<TColor>(static_cast<uint32_t>(v));
}

std::string ColorToString(TColor c) {
  for (const auto& n : kNames)
    if (c == n.color) return n.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace vorbel
