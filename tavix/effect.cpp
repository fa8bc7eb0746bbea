// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/effect.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "ae/public/ae_controls.h"
#include "ae/sdk/sdk_bridge.h"
#include "tavix/controls.h"
#include "tavix/failure.h"

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;

// Drives the plug-in through a simulated host, from loading it to getting toned images back. The
// constructor must finish first: it loads the library and takes it through registration, global
// setup and parameter setup, each of which has to succeed before the next. Apply then turns the
// user's options into parameter values, looking each one up through ParamOf, which checks it
// against the plug-in's own definition. Those values live in the host, not here, so a Render uses
// whatever was set last. An error code from the plug-in becomes a Failure, and a value it does not
// take a UsageError.
std::string JoinKeys(const std::vector<std::string>& choices) {
  std::string joined;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    joined += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + ChoiceKey(choices[i]);
  }
  return joined;
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

std::string DefaultPluginPath() {
  std::error_code error;
  // On Linux this link leads to the running executable, however it was started.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    throw Failure("cannot find tavix's own folder to look for the plug-in (use --plugin PATH)");
  }
  // Only the build tree's own tavix uses the library the build made; a copy installed anywhere
  // else never reaches back into the build tree.
  if (fs::equivalent(self, TAVIX_BUILD_TREE_EXE, error)) return TAVIX_BUILD_TREE_PLUGIN;
  // Folds the ".." away by name alone, without looking at the disk: "/opt/bin/../lib" becomes
  // "/opt/lib".
  return (self.parent_path() / TAVIX_PLUGIN_FROM_BIN).lexically_normal().string();
}

Effect::Effect(const std::string& plugin_path, int threads) {
  ae::host_sim::HostOptions options;
  options.threads = threads;
  std::error_code error;
  const fs::file_status status = fs::status(plugin_path, error);
  if (!fs::exists(status)) {
    throw Failure("plug-in " + Quoted(plugin_path) + " does not exist (use --plugin PATH)");
  }
  // Only a file can be a library; opening anything else (a FIFO) may wait forever.
  if (!fs::is_regular_file(status)) {
    throw Failure("plug-in " + Quoted(plugin_path) + " is not a file (use --plugin PATH)");
  }
  // A name without a folder is a file in the current folder, not one for the system's library
  // search.
  const std::string path =
      plugin_path.find('/') == std::string::npos ? "./" + plugin_path : plugin_path;
  try {
    host_ = std::make_unique<ae::host_sim::Host>(path, options);
  } catch (const std::exception& e) {
    throw Failure("cannot load the plug-in " + Quoted(plugin_path) + ": " + e.what());
  }
  if (host_->registration().result != 0) {
    throw Failure("the plug-in refused registration: error " +
                  std::to_string(host_->registration().result));
  }
  // Any value but 0 is an error, so the body runs only when the call failed.
  if (const PF_Err err = host_->GlobalSetup()) {
    throw Failure("the plug-in failed global setup: error " + std::to_string(err));
  }
  // Copied before the next call to the plug-in, so that it keeps what global setup wrote.
  global_setup_ = host_->last_out_data();
  if (const PF_Err err = host_->ParamsSetup()) {
    throw Failure("the plug-in failed to define its parameters: error " + std::to_string(err));
  }
}

int Effect::ParamOf(const controls::Control& control) const {
  const int index = control.ae_index;
  const std::string option = std::string("--") + control.name.keyword;
  // Comes before the parameter is read, since the table of controls may list more than this
  // plug-in defines.
  if (index >= host_->param_count()) throw Failure("the plug-in has no parameter for " + option);
  const PF_ParamDef& def = host_->param(index).def;
  // The name is a fixed-size field; strnlen stops at its end even if no zero byte closes it.
  const std::string name(def.PF_DEF_NAME, strnlen(def.PF_DEF_NAME, sizeof def.PF_DEF_NAME));
  if (name != control.name.text || def.param_type != ae::ParamTypeOf(control.kind)) {
    throw Failure("the plug-in's parameter " + std::to_string(index) + " is not the one for " +
                  option);
  }
  return index;
}

std::vector<std::string> Effect::Choices(int index) const {
  std::vector<std::string> choices;
  std::istringstream names(host_->param(index).names);
  // "A|B|C" gives three choices, and an empty string none. An empty name between two bars is kept,
  // so a choice's place in the list plus 1 is still its popup value.
  for (std::string choice; std::getline(names, choice, '|');) choices.push_back(choice);
  return choices;
}

void Effect::SetChoice(const controls::Control& control, int choice) {
  host_->SetPopup(ParamOf(control), choice);
}

void Effect::Apply(const ToneOptions& tone) {
  for (const EffectOption& option : tone.values) {
    // The name must be that of a known control, as the pointer is not checked.
    const controls::Control& control = *controls::FindControl(option.name);
    const int index = ParamOf(control);
    switch (control.kind) {
      case controls::Kind::Popup: {
        const std::vector<std::string> choices = Choices(index);
        const auto chosen = std::find_if(choices.begin(), choices.end(), [&](const auto& choice) {
          // Both sides go through ChoiceKey, so the user's text is compared in the same form that
          // the error message lists.
          return ChoiceKey(choice) == ChoiceKey(option.text);
        });
        if (chosen == choices.end()) {
          throw UsageError("--" + option.name + " wants " + JoinKeys(choices) + ", not " +
                           Quoted(option.text));
        }
        // Popup values count from 1: a match at the third place is set as 3.
        host_->SetPopup(index, static_cast<A_long>(chosen - choices.begin() + 1));
        break;
      }
      case controls::Kind::Colour: {
        // Starts from the current value, so that the alpha stays as it is; the option sets only
        // the other three.
        PF_Pixel value = host_->param(index).def.u.cd.value;
        value.red = option.colour.red;
        value.green = option.colour.green;
        value.blue = option.colour.blue;
        host_->SetColour(index, value);
        break;
      }
      case controls::Kind::Percentage: {
        const PF_FloatSliderDef& slider = host_->param(index).def.u.fs_d;
        // Written as a negation so that NaN is refused too: every comparison with it is false.
        if (!(option.number >= slider.valid_min && option.number <= slider.valid_max)) {
          throw UsageError("--" + option.name + " wants a value from " + Number(slider.valid_min) +
                           " to " + Number(slider.valid_max) + ", not " + option.text);
        }
        host_->SetFloat(index, option.number);
        break;
      }
      case controls::Kind::Button:
        break;
    }
  }
  // Runs after all the values are set, so that a press acts on the user's settings, whatever the
  // order on the command line.
  for (const std::string& press : tone.presses) {
    if (const PF_Err err = host_->UserChangedParam(ParamOf(*controls::FindControl(press)))) {
      throw Failure("the plug-in failed to press --" + press + ": error " + std::to_string(err));
    }
  }
}

Image Effect::Render(const Image& input, RenderPath path) {
  Image output(input.depth(), input.width(), input.height());
  PF_Err err = 0;
  if (path == RenderPath::Legacy) {
    err = host_->LegacyRender(input, output);
  } else {
    const ae::host_sim::SmartRenderResult result = host_->SmartRender(input, output);
    // The pre-render error is reported first, as it is the earlier of the two.
    err = result.pre_render_err ? result.pre_render_err : result.render_err;
    // Without an error but also without a rendered frame, `output` would be returned as if it had
    // been toned.
    if (!err && !result.rendered) err = PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
  if (err) throw Failure("the plug-in failed to render: error " + std::to_string(err));
  return output;
}

}  // namespace tavix::cli
