// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The plug-in as the tool uses it: loaded and registered by the host simulation, its parameters set
// from the command line (checked against the definitions the plug-in itself added), and images
// rendered through the host's legacy or smart render protocol.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ae/host_sim/host_sim.h"
#include "tavix/controls.h"
#include "tavix/image_io.h"
#include "tavix/options.h"

namespace tavix::cli {

class Effect {
 public:
  // Loads the library, runs global setup and parameter setup. Throws Failure.
  Effect(const std::string& plugin_path, int threads);

  // The parameter of one of the effect's controls: its After Effects index, checked against the
  // definition the plug-in added there (name and type). Throws Failure if they differ.
  int ParamOf(const controls::Control& control) const;
  // A popup's choices, from its names string.
  std::vector<std::string> Choices(int index) const;

  // Sets the values the user gave; validated against the parameter definitions. With `flip`,
  // presses the Flip button afterwards. Throws UsageError for a value the effect does not take,
  // Failure when the plug-in fails.
  void Apply(const ToneOptions& tone);
  // Sets the popup of a control to the 1-based choice.
  void SetChoice(const controls::Control& control, int choice);

  // Tones `input` into a new image of the same size and depth, the output world the host renders
  // into. Throws Failure.
  Image Render(const Image& input, RenderPath path);

  ae::host_sim::Host& host() { return *host_; }
  // What global setup wrote: version and flags.
  const PF_OutData& global_setup() const { return global_setup_; }

 private:
  std::unique_ptr<ae::host_sim::Host> host_;
  PF_OutData global_setup_{};
};

// The plug-in library used when --plugin is not given: the installed tree's, found from the
// executable's own folder (bin/../lib/qv-tavix/), or the build's when this is the build's tavix.
std::string DefaultPluginPath();

}  // namespace tavix::cli
