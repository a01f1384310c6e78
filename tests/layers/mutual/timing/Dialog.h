#pragma once
#include "timing/Unit.h"
