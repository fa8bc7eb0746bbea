// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What the host kept account of: the records of what the effect did, the faults it was asked to
// inject, and the balance of everything the effect took and must give back.
#include <sstream>

#include "ae/host_sim/host_state.h"

namespace tavix::ae::host_sim {

// ---- Records ------------------------------------------------------------------------------------

const PF_InData& Host::last_in_data() const {
  // Hands out a reference into the live state, not a copy: Invoke overwrites what it refers to
  // after the next command, so copy the value to compare two commands.
  return state_->last_in;
}
const PF_OutData& Host::last_out_data() const {
  return state_->last_out;
}

// The copy is made under the lock, so the caller's records stay as they were while later callbacks
// append to the state's own.
Records Host::records() const {
  std::lock_guard lock(state_->mu);
  return state_->records;
}

void Host::ClearRecords() {
  std::lock_guard lock(state_->mu);
  // What the effect still holds, the misuse lines and the injected faults stay, so Imbalance
  // reports the same before and after this.
  state_->records = Records{};
}

// ---- Faults -------------------------------------------------------------------------------------

void Host::RemoveSuite(const std::string& name, int version) {
  std::lock_guard lock(state_->mu);
  state_->removed_suites.insert({name, version});
}
void Host::FailCallback(Callback callback, PF_Err code, int index) {
  std::lock_guard lock(state_->mu);
  // A code of PF_Err_NONE is allowed: CheckoutParam and CheckoutLayerPixels then report success
  // without handing out a value, and still count the checkout.
  state_->faults.push_back({callback, index, code, false});
}
void Host::ReturnNoReference(Callback callback, int index) {
  std::lock_guard lock(state_->mu);
  // The final true sets this entry apart from a FailCallback with code 0, which otherwise stores
  // the same fields.
  state_->faults.push_back({callback, index, PF_Err_NONE, true});
}
void Host::ReportPixelFormat(PF_PixelFormat format) {
  std::lock_guard lock(state_->mu);
  state_->reported_format = format;
}
void Host::FailNthCall(long long n, PF_Err code) {
  std::lock_guard lock(state_->mu);
  // Counted from the calls made so far: after 5 calls, n = 2 stores 7.
  state_->failing_call = state_->calls_made + n;
  state_->failing_code = code;
}
void Host::ClearFaults() {
  std::lock_guard lock(state_->mu);
  state_->removed_suites.clear();
  state_->faults.clear();
  state_->reported_format.reset();
  state_->failing_call.reset();
}

// ---- Accounting ---------------------------------------------------------------------------------

std::string Host::Imbalance() const {
  const State& s = *state_;
  std::lock_guard lock(s.mu);
  std::ostringstream out;
  for (const auto& [key, held] : s.suites_held) {
    if (held != 0) out << "suite " << key << " held " << held << " time(s) after release\n";
  }
  // CheckinParam erases its entry, so whatever is left here is outstanding.
  for (const auto& [def, index] : s.params_held) {
    out << "parameter " << index << " checked out and not checked in\n";
  }
  // CheckinLayerPixels lowers the count but keeps the entry, so a balanced id is still present
  // with 0 and has to be skipped.
  for (const auto& [id, held] : s.layers_held) {
    if (held != 0) out << "layer checkout " << id << " held " << held << " time(s)\n";
  }
  for (const auto& ref : s.refs) {
    if (ref->disposed) continue;
    if (ref->stream) {
      out << "AEGP stream reference of parameter " << ref->index << " not disposed\n";
    } else {
      out << "AEGP effect reference not disposed\n";
    }
  }
  // Misuse lines come last. The text is empty when nothing is outstanding and no misuse was noted.
  for (const std::string& m : s.misuse) out << m << "\n";
  return out.str();
}

}  // namespace tavix::ae::host_sim
