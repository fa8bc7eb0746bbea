// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The vector unit a tool's user asks for with the environment variable TAVIX_VECTOR_UNIT ("sse2"
// or "avx2"), made the engine's choice. The engine itself never reads the environment; tavix, the
// tests and the benchmarks call this once at start-up. (Valgrind, for one, is run with
// TAVIX_VECTOR_UNIT=sse2.)
#pragma once

#include "engine/vector_unit.h"

namespace tavix::tools {

// The unit a setting (null when unset) gives on a processor with or without AVX2: the one named,
// or the best there is when the setting is empty, unknown or names a unit the processor lacks.
// `note` gets the reason when the setting is not followed, and is cleared otherwise.
VectorUnit VectorUnitFor(const char* setting, bool has_avx2, const char** note);

// Reads TAVIX_VECTOR_UNIT and has the engine use the unit it gives. Returns the note to show the
// user when the setting is not followed, or null.
const char* UseVectorUnitFromEnvironment();

}  // namespace tavix::tools
