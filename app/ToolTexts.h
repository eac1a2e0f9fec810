// What the windows tell about each tool and effect: a readable title, the family or group it
// belongs to, one line on what it does, and the letter key of the common tools. One row per tool
// (in the shapes list's order) and per effect (in the effects table's order), read by the tool
// palette, the tooltips, the status bar, the Effects menu and the Help pages, so that every
// place tells the same. The texts are English source strings for QCoreApplication::translate
// (contexts "Tools" and "Effects").
#pragma once
#include <QString>
#include <span>
#include <string_view>

namespace vorbel {

struct TToolText {
  const char* Name;         // the tool's name in the shapes list
  const char* Title;        // "Star", "Mirror ×4"
  const char* Family;       // "Shapes", "Morph", ...
  const char* Description;  // what a drag (or click) does
  char Key = 0;             // its letter key, 0 for none
};

// The 100 rows, in the shapes list's order.
std::span<const TToolText> ToolTexts();
// The row of a tool name; null for a name without one (a stage name such as "arc1", "").
const TToolText* FindToolText(std::string_view name);
// The families in the palette's order.
std::span<const char* const> ToolFamilies();
// What the next click of the active tool does ("click the second corner"), from the surface's
// Shape (stage names included); empty when nothing particular is asked.
QString NextClickHint(std::string_view shape);

struct TEffectText {
  const char* Caption;      // the tree's caption, as the effects table has it
  const char* Description;  // one line on what it does
};
// The 55 rows, in the effects table's order.
std::span<const TEffectText> EffectTexts();

// Translated texts.
QString ToolTitle(const TToolText& t);
QString ToolDescription(const TToolText& t);
QString ToolFamily(const char* family);
QString EffectDescription(int index);

}  // namespace vorbel
