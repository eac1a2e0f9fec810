// Every tool family's registration function, one line each. The list is explicit because the
// surface is a static library: the linker drops object files nothing references, so a family
// that registered itself from a static initialiser would silently be missing.
#include "surface/zelDrawImage.h"

namespace vorbel {

void RegisterBasicTools(TToolRegistry& reg);    // tools_basic.cpp
void RegisterStrokeTools(TToolRegistry& reg);   // tools_strokes.cpp
void RegisterShapeTools(TToolRegistry& reg);    // tools_shapes.cpp
void RegisterDistortTools(TToolRegistry& reg);  // tools_distort.cpp
void RegisterCopyTools(TToolRegistry& reg);     // tools_copy.cpp
void RegisterTextureTools(TToolRegistry& reg);  // tools_texture.cpp
void RegisterMorphTools(TToolRegistry& reg);    // tools_morph.cpp
void RegisterColourTools(TToolRegistry& reg);   // tools_colour.cpp
void RegisterShadedTools(TToolRegistry& reg);   // tools_shaded.cpp

void RegisterToolFamilies(TToolRegistry& reg) {
  RegisterBasicTools(reg);
  RegisterStrokeTools(reg);
  RegisterShapeTools(reg);
  RegisterDistortTools(reg);
  RegisterCopyTools(reg);
  RegisterTextureTools(reg);
  RegisterMorphTools(reg);
  RegisterColourTools(reg);
  RegisterShadedTools(reg);
}

}  // namespace vorbel
