#include "effects/zelPaintFX.h"
