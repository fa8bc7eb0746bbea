// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tools/vector_unit_setting.h"

#include <cstdlib>
#include <cstring>

namespace tavix::tools {

// Keeps the decision, which depends only on its arguments, apart from the wrapper that feeds it
// the real environment and processor and applies the result.
VectorUnit VectorUnitFor(const char* setting, bool has_avx2, const char** note) {
  const VectorUnit best = has_avx2 ? VectorUnit::Avx2 : VectorUnit::Sse2;
  *note = nullptr;
  if (setting == nullptr || *setting == '\0') return best;
  if (std::strcmp(setting, "sse2") == 0) return VectorUnit::Sse2;
  if (std::strcmp(setting, "avx2") == 0) {
    if (has_avx2) return VectorUnit::Avx2;
    *note = "TAVIX_VECTOR_UNIT=avx2, but this processor has no AVX2: SSE2 used";
    // `best` is Sse2 here, since has_avx2 is false.
    return best;
  }
  *note = "TAVIX_VECTOR_UNIT is neither sse2 nor avx2: ignored, the best unit used";
  // The comparisons are case-sensitive, so "AVX2" ends here too.
  return best;
}

const char* UseVectorUnitFromEnvironment() {
  const char* note = nullptr;
  const VectorUnit unit =
      VectorUnitFor(std::getenv("TAVIX_VECTOR_UNIT"), BestVectorUnit() == VectorUnit::Avx2, &note);
  UseVectorUnit(unit);
  // Null or a string literal, so the caller frees nothing.
  return note;
}

}  // namespace tavix::tools
