// Stand-in: the callback records live with the rest of the effect interface.
#pragma once

#include "AE_Effect.h"
