// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in: the SDK declares its utility callbacks here, which this project does not use.
#pragma once

#include "AE_Effect.h"
