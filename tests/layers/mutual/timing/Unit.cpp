#include "timing/Unit.h"

#include "timing/Dialog.h"
