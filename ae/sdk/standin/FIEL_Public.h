// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in: the SDK declares interlaced-field labels here, which this project does not use. It
// exists because AE_GeneralPlug.h includes it, as the SDK's does.
#pragma once

#include "A.h"
