// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The x86-64 vector units the fast kernels are built for: SSE2, which every x86-64 processor has,
// and AVX2, where the processor has it. Both write the same bits. The unit is chosen once per
// process from the processor; tools, tests and benchmarks may choose another. The engine reads no
// environment variable and writes nothing: a tool that takes a setting from its user does so
// itself.
#pragma once

namespace tavix {

enum class VectorUnit { Sse2, Avx2 };

// The best unit this processor has (Sse2 where there is no x86-64 vector unit: the plain
// functions serve there).
VectorUnit BestVectorUnit();

// Makes `unit` the one that kernels chosen from now on use. False, and nothing changed, when the
// processor lacks it.
bool UseVectorUnit(VectorUnit unit);

// The unit kernels are chosen with: BestVectorUnit() unless UseVectorUnit said otherwise.
VectorUnit ActiveVectorUnit();

}  // namespace tavix
