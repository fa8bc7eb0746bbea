// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What the OpenFX tests and the Windows check render: input frames of pseudo-random samples and
// one look with every control away from its default.
#pragma once

#include <cstdint>

#include "engine/controls.h"
#include "openfx/host_sim/ofx_host.h"

namespace tavix::openfx::host_sim {

// Fills every sample of the frame's bounds from `seed`: bytes and shorts over their whole range,
// floats from -0.25 to 1.25 with every tenth alpha 0.
void FillSamples(Frame& frame, std::uint32_t seed);

// Sets the look on an instance's parameters, as a user would in a host.
void SetLook(Effect& instance);
// The same look as the engine's values: colours rounded to bytes as the effect holds them.
ToneValues LookValues();

// FNV-1a of the frame's storage.
std::uint64_t Hash(const Frame& frame);

}  // namespace tavix::openfx::host_sim
