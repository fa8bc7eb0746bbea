// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in: the SDK declares custom-UI records and the custom-UI suites here, none of which this
// project uses. It exists because AE_EffectSuites.h includes it, as the SDK's does.
#pragma once

#include "AE_Effect.h"
