// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The multi-thread suite: the host's worker threads and mutexes.
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/suites.h"

#include <mutex>
#include <thread>
#include <vector>

#include "ofxMultiThread.h"

namespace tavix::openfx::host_sim {
namespace {

// Runs a plug-in's function on freshly started threads and hands out recursive mutexes. Two
// thread-local values carry a worker's identity: MultiThread sets them before calling the
// function, and the index and spawned-thread queries read them back on the same thread. Any other
// thread keeps the defaults, index 0 and not spawned.
thread_local unsigned int t_index = 0;
thread_local bool t_spawned = false;

OfxStatus MultiThread(OfxThreadFunctionV1 func, unsigned int n, void* arg) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (func == nullptr) return kOfxStatErrBadHandle;
  // A worker may not start workers of its own; nested calls are turned down before any thread is
  // created.
  if (t_spawned) return kOfxStatErrExists;
  std::vector<std::thread> workers;
  // One thread per index, with no cap at the count MultiThreadNumCPUs reports. With n = 3 the
  // function runs as (0, 3), (1, 3) and (2, 3); with n = 0 it does not run and the call still
  // succeeds.
  for (unsigned int i = 0; i < n; ++i) {
    workers.emplace_back([=] {
      t_index = i;
      t_spawned = true;
      func(i, n, arg);
    });
  }
  // Joining before returning keeps whatever arg points to alive for as long as the workers use it.
  for (std::thread& w : workers) w.join();
  return kOfxStatOK;
}
OfxStatus MultiThreadNumCPUs(unsigned int* n) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (n == nullptr) return kOfxStatErrBadHandle;
  *n = Host::Current().threads;
  return kOfxStatOK;
}
OfxStatus MultiThreadIndex(unsigned int* index) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (index == nullptr) return kOfxStatErrBadHandle;
  *index = t_index;
  return kOfxStatOK;
}
int MultiThreadIsSpawnedThread() {
  return t_spawned ? 1 : 0;
}

struct Mutex {
  std::recursive_mutex m;
};
Mutex* MutexOf(OfxMutexHandle h) {
  return reinterpret_cast<Mutex*>(h);
}
OfxStatus MutexCreate(OfxMutexHandle* mutex, int lock_count) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  auto* m = new Mutex;
  // The creating thread owns these locks: a lock_count of 2 takes two unlocks from that thread
  // before another can get in.
  for (int i = 0; i < lock_count; ++i) m->m.lock();
  *mutex = reinterpret_cast<OfxMutexHandle>(m);
  return kOfxStatOK;
}
OfxStatus MutexDestroy(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  delete MutexOf(mutex);
  return kOfxStatOK;
}
OfxStatus MutexLock(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  MutexOf(mutex)->m.lock();
  return kOfxStatOK;
}
OfxStatus MutexUnLock(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  MutexOf(mutex)->m.unlock();
  return kOfxStatOK;
}
// A thread that already holds the mutex succeeds again and owes one more unlock; kOfxStatFailed
// means the lock was not obtained.
OfxStatus MutexTryLock(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  return MutexOf(mutex)->m.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

}  // namespace

const OfxMultiThreadSuiteV1 kMultiThreadSuite = {
    MultiThread,  MultiThreadNumCPUs, MultiThreadIndex, MultiThreadIsSpawnedThread,
    MutexCreate,  MutexDestroy,       MutexLock,        MutexUnLock,
    MutexTryLock,
};

}  // namespace tavix::openfx::host_sim
