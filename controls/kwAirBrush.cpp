#include "controls/kwAirBrush.h"
