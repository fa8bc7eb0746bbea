// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tests/ae/failing_allocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace tavix::ae::host_sim {
namespace {

// Per thread: the size to fail (0: none) and whether it failed. Only the thread that sends the
// command is affected; the host's iterate threads allocate as usual.
thread_local std::size_t t_fail_size = 0;
thread_local bool t_fail_larger = false;  // any size from t_fail_size up
thread_local bool t_failed = false;

// The definition this program's replacement hides, from the libraries loaded after it.
template <typename Function>
Function Next(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) std::abort();  // no runtime to hand allocations to
  return reinterpret_cast<Function>(symbol);
}

// Whether this allocation is the one to fail.
bool FailNow(std::size_t size) {
  if (t_fail_size == 0 || size < t_fail_size || (!t_fail_larger && size != t_fail_size)) {
    return false;
  }
  t_fail_size = 0;
  t_failed = true;
  return true;
}

}  // namespace

FailingAllocation::FailingAllocation(std::size_t size) {
  t_fail_size = size;
  t_fail_larger = false;
  t_failed = false;
}

FailingAllocation::FailingAllocation(AtLeast at_least) {
  t_fail_size = at_least.size;
  t_fail_larger = true;
  t_failed = false;
}

FailingAllocation::~FailingAllocation() {
  t_fail_size = 0;
}

bool FailingAllocation::failed() const {
  return t_failed;
}

}  // namespace tavix::ae::host_sim

// Both non-throwing forms: plain, and for over-aligned types such as the tone table.
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  using Function = void* (*)(std::size_t, const std::nothrow_t&) noexcept;
  static const Function next = tavix::ae::host_sim::Next<Function>("_ZnwmRKSt9nothrow_t");
  return tavix::ae::host_sim::FailNow(size) ? nullptr : next(size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& tag) noexcept {
  using Function = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;
  static const Function next =
      tavix::ae::host_sim::Next<Function>("_ZnwmSt11align_val_tRKSt9nothrow_t");
  return tavix::ae::host_sim::FailNow(size) ? nullptr : next(size, alignment, tag);
}
