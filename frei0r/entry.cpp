// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The frei0r entry points of qv_tavix.so. Each forwards to the filter; nothing here throws, keeps
// state between instances or trusts a pointer it was not given.
#include <cstdint>

// The header's declarations give the entry points C linkage and make them visible; exports.map
// keeps every other symbol inside the module.
#pragma GCC visibility push(default)
extern "C" {
#include <frei0r.h>
}
#pragma GCC visibility pop

#include "engine/controls.h"
#include "frei0r/filter.h"

namespace {

namespace f0r = tavix::frei0r;

static_assert(static_cast<int>(f0r::ParamType::Bool) == F0R_PARAM_BOOL &&
              static_cast<int>(f0r::ParamType::Double) == F0R_PARAM_DOUBLE &&
              static_cast<int>(f0r::ParamType::Color) == F0R_PARAM_COLOR &&
              static_cast<int>(f0r::ParamType::String) == F0R_PARAM_STRING);
static_assert(sizeof(f0r::Color) == sizeof(f0r_param_color_t) &&
              sizeof(double) == sizeof(f0r_param_double));

f0r::Instance* InstanceOf(f0r_instance_t instance) {
  return static_cast<f0r::Instance*>(instance);
}

}  // namespace

extern "C" {

int f0r_init() {
  f0r::ModuleThreadCap();  // the environment is read here, once, and never while rendering
  return 1;
}

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  if (info == nullptr) return;
  namespace ctl = tavix::controls;
  info->name = ctl::kEffectName;
  info->author = ctl::kEffectMaker;
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = ctl::kVersionMajor;
  info->minor_version = ctl::kVersionMinor;
  info->num_params = f0r::kParamCount;
  info->explanation = ctl::kEffectSummary;
}

void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
  if (info == nullptr || param_index < 0 || param_index >= f0r::kParamCount) return;
  const f0r::ParamInfo& param = f0r::InfoOf(param_index);
  info->name = param.name;
  info->type = static_cast<int>(param.type);
  info->explanation = param.explanation;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  return f0r::Construct(width, height).release();
}

void f0r_destruct(f0r_instance_t instance) {
  delete InstanceOf(instance);
}

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (instance != nullptr) f0r::SetParam(*InstanceOf(instance), param, param_index);
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (instance != nullptr) f0r::GetParam(*InstanceOf(instance), param, param_index);
}

void f0r_update(f0r_instance_t instance, double /*time*/, const uint32_t* inframe,
                uint32_t* outframe) {
  if (instance != nullptr) f0r::Update(*InstanceOf(instance), inframe, outframe);
}

}  // extern "C"
