// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Allocation failure for the effect's non-throwing allocations (its pre-render record and its
// tone tables), which the host has no say in. The test program replaces the global non-throwing
// `operator new` (plain and aligned); the plug-in library, loaded into this process, binds its
// calls to the program's definitions, which hand every allocation on to the next definition (the
// C++ or sanitizer runtime) unless one is set to fail.
#pragma once

#include <cstddef>

namespace tavix::ae::host_sim {

// While it lives, the first non-throwing allocation of exactly `size` bytes made on this thread
// returns null. `failed()` tells whether that happened.
class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t size);
  // The first of at least `size` bytes instead: for a record whose size only the engine knows,
  // such as the tone table (some hundreds of kilobytes).
  struct AtLeast {
    std::size_t size;
  };
  explicit FailingAllocation(AtLeast at_least);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  bool failed() const;
};

}  // namespace tavix::ae::host_sim
