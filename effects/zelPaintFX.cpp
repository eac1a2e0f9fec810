// The operations of TzelPaintFX live in the fx_*.cpp files beside this one, by topic.
#include "effects/zelPaintFX.h"
