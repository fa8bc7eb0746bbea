// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix's commands toned through a build of the After Effects plug-in instead of the engine: the
// library loaded and registered by the host simulation, the look set as its parameters, each
// frame rendered by the host's legacy or smart render protocol at the host's depth. For checking
// the plug-in against tavix; not a tool for users.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ae/host_sim/host_sim.h"
#include "tavix/toner.h"

namespace tavix::ae::plugin_render {

enum class RenderPath { Smart, Legacy };

class PluginToner final : public cli::Toner {
 public:
  // Loads the library, runs global setup and parameter setup. Throws cli::Failure.
  PluginToner(const std::string& plugin_path, int threads, RenderPath path);

  // The frame converted to the host's image (16 bits: full at 32768, each sample rounded to
  // nearest), rendered, and converted back. Throws cli::Failure.
  void Tone(const ToneValues& values, cli::Image& image) override;

  host_sim::Host& host() { return *host_; }
  // The version global setup reported, packed as the host packs it.
  std::uint32_t version() const { return version_; }

 private:
  // The parameter of one of the effect's controls, checked against the definition the plug-in
  // added there (name and type). Throws cli::Failure if they differ.
  int ParamOf(const controls::Control& control) const;

  std::unique_ptr<host_sim::Host> host_;
  RenderPath path_;
  std::uint32_t version_ = 0;
};

// The fields of a packed effect version.
struct EffectVersion {
  unsigned major, minor, fix, stage, build;
};

// The host's packing: build bits 0-8, stage 9-10, fix 11-14, minor 15-18, and the major version's
// low 3 bits at 19-21 with its high 4 bits at 26-29.
EffectVersion DecodeEffectVersion(std::uint32_t packed);

// "1.0.0 release build 1 (0x00080601)".
std::string EffectVersionText(std::uint32_t packed);

}  // namespace tavix::ae::plugin_render
