// Stand-in: the SDK declares its utility callbacks here, which this project does not use.
#pragma once

#include "AE_Effect.h"
