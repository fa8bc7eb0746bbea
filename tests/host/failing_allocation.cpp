#include "failing_allocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace tavix::host_sim {
namespace {

// Per thread: the size to fail (0: none) and whether it failed. Only the thread that sends the
// command is affected; the host's iterate threads allocate as usual.
thread_local std::size_t t_fail_size = 0;
thread_local bool t_failed = false;

using NothrowNew = void* (*)(std::size_t, const std::nothrow_t&) noexcept;

NothrowNew NextNothrowNew() {
  static const NothrowNew next = [] {
    void* symbol = dlsym(RTLD_NEXT, "_ZnwmRKSt9nothrow_t");
    if (symbol == nullptr) std::abort();  // no runtime to hand allocations to
    return reinterpret_cast<NothrowNew>(symbol);
  }();
  return next;
}

}  // namespace

FailingAllocation::FailingAllocation(std::size_t size) {
  t_fail_size = size;
  t_failed = false;
}

FailingAllocation::~FailingAllocation() {
  t_fail_size = 0;
}

bool FailingAllocation::failed() const {
  return t_failed;
}

}  // namespace tavix::host_sim

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  using namespace tavix::host_sim;
  if (t_fail_size != 0 && size == t_fail_size) {
    t_fail_size = 0;
    t_failed = true;
    return nullptr;
  }
  return NextNothrowNew()(size, tag);
}
