// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/plugin_render/plugin_toner.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "ae/public/ae_controls.h"
#include "ae/sdk/sdk_bridge.h"
#include "tavix/failure.h"

namespace tavix::ae::plugin_render {
namespace {

namespace fs = std::filesystem;
using cli::Failure;
using cli::Quoted;

// Float leaves the switch by break, so the return after it serves Float as well as a value outside
// the enum, and each path returns something.
host_sim::Depth HostDepth(cli::ImageDepth depth) {
  switch (depth) {
    case cli::ImageDepth::U8:
      return host_sim::Depth::U8;
    case cli::ImageDepth::U16:
      return host_sim::Depth::U16;
    case cli::ImageDepth::Float:
      break;
  }
  return host_sim::Depth::Float;
}

// 16-bit file value (0..65535) <-> host value (0..32768), rounded to nearest in exact integer
// arithmetic.
constexpr std::uint32_t kHostFull16 = 32768, kFileFull16 = 65535;
// Adding half the divisor before dividing rounds to nearest. The largest sum, 65535 * 32768 +
// 32767 = 2147483647, fits in 32 bits. File values 1 and 2 both become 1, so this step loses
// information.
std::uint16_t FileToHost16(std::uint32_t v) {
  return static_cast<std::uint16_t>((v * kHostFull16 + kFileFull16 / 2) / kFileFull16);
}
// The way back cannot restore what FileToHost16 merged: file value 1 becomes host 1, which returns
// as 2.
std::uint16_t HostToFile16(std::uint32_t w) {
  // A host sample can hold more than full scale; 40000 would scale to 79999 and wrap in the
  // narrowing cast.
  if (w > kHostFull16) w = kHostFull16;
  return static_cast<std::uint16_t>((w * kFileFull16 + kHostFull16 / 2) / kHostFull16);
}

// Copies rows between the two images (same size and depth), each sample through `convert` at
// 16 bits and as it is otherwise.
template <typename From, typename To, typename Convert>
void CopyRows(const From& from, To& to, Convert convert) {
  // Counts pixel bytes only, and each row's address is fetched afresh, so the two images may pad
  // their rows differently.
  const std::size_t bytes = static_cast<std::size_t>(from.width()) * from.pixel_size();
  for (int y = 0; y < from.height(); ++y) {
    // Eight bytes per pixel means four 16-bit samples, the one depth whose scale differs between
    // the two sides.
    if (from.pixel_size() == 8) {
      const auto* in = static_cast<const std::uint16_t*>(from.Address(0, y));
      auto* out = static_cast<std::uint16_t*>(to.Address(0, y));
      for (std::size_t i = 0; i < bytes / 2; ++i) out[i] = convert(in[i]);
    } else {
      std::memcpy(to.Address(0, y), from.Address(0, y), bytes);
    }
  }
}

}  // namespace

PluginToner::PluginToner(const std::string& plugin_path, int threads, RenderPath path)
    : path_(path) {
  host_sim::HostOptions options;
  options.threads = threads;
  std::error_code error;
  // The error-code overload reports trouble through the status instead of throwing an exception
  // other than Failure. It follows symbolic links, so a link to a library passes the checks below.
  const fs::file_status status = fs::status(plugin_path, error);
  if (!fs::exists(status)) throw Failure("plug-in " + Quoted(plugin_path) + " does not exist");
  // Only a file can be a library; opening anything else (a FIFO) may wait forever.
  if (!fs::is_regular_file(status)) {
    throw Failure("plug-in " + Quoted(plugin_path) + " is not a file");
  }
  // A name without a folder is a file in the current folder, not one for the library search.
  const std::string file =
      plugin_path.find('/') == std::string::npos ? "./" + plugin_path : plugin_path;
  try {
    host_ = std::make_unique<host_sim::Host>(file, options);
  } catch (const std::exception& e) {
    throw Failure("cannot load the plug-in " + Quoted(plugin_path) + ": " + e.what());
  }
  if (host_->registration().result != 0) {
    throw Failure("the plug-in refused registration: error " +
                  std::to_string(host_->registration().result));
  }
  if (const PF_Err err = host_->GlobalSetup()) {
    throw Failure("the plug-in failed global setup: error " + std::to_string(err));
  }
  // Taken before ParamsSetup makes the next call to the plug-in.
  version_ = static_cast<std::uint32_t>(host_->last_out_data().my_version);
  if (const PF_Err err = host_->ParamsSetup()) {
    throw Failure("the plug-in failed to define its parameters: error " + std::to_string(err));
  }
  host_->ClearRecords();
}

int PluginToner::ParamOf(const controls::Control& control) const {
  const int index = control.ae_index;
  const std::string option = std::string("--") + control.name.keyword;
  if (index >= host_->param_count()) throw Failure("the plug-in has no parameter for " + option);
  const PF_ParamDef& def = host_->param(index).def;
  // The length is bounded by the array, so a name that fills it without a NUL is not read past its
  // end.
  const std::string name(def.PF_DEF_NAME, strnlen(def.PF_DEF_NAME, sizeof def.PF_DEF_NAME));
  if (name != control.name.text || def.param_type != ae::ParamTypeOf(control.kind)) {
    throw Failure("the plug-in's parameter " + std::to_string(index) + " is not the one for " +
                  option);
  }
  return index;
}

// Sets each control's value again for every frame, so no look carries over from the previous one.
// ParamOf runs even for the button, so a mismatched Flip parameter also stops the render.
void PluginToner::Tone(const ToneValues& values, cli::Image& image) {
  for (const controls::Control& control : controls::kControls) {
    const int index = ParamOf(control);
    switch (control.kind) {
      case controls::Kind::Popup:
        // The enum's number is passed on unchanged, so the enums must be numbered like the popup's
        // choices. A popup whose field is not Tones is taken as Interpolation.
        host_->SetPopup(index, control.field == controls::Field::Tones
                                   ? static_cast<A_long>(values.tones)
                                   : static_cast<A_long>(values.interpolation));
        break;
      case controls::Kind::Colour: {
        const PackedColor colour = controls::ColourOf(values, control.stop);
        // Starts from the parameter's current pixel so that its alpha stays as it was.
        PF_Pixel value = host_->param(index).def.u.cd.value;
        value.red = RedOf(colour);
        value.green = GreenOf(colour);
        value.blue = BlueOf(colour);
        host_->SetColour(index, value);
        break;
      }
      case controls::Kind::Percentage:
        host_->SetFloat(index, values.blend_percent);
        break;
      case controls::Kind::Button:
        break;  // the values hold every press already
    }
  }
  host_sim::Image input(HostDepth(image.depth()), image.width(), image.height());
  host_sim::Image output(input.depth(), image.width(), image.height());
  CopyRows(image, input, FileToHost16);
  PF_Err err = 0;
  if (path_ == RenderPath::Legacy) {
    err = host_->LegacyRender(input, output);
  } else {
    const host_sim::SmartRenderResult result = host_->SmartRender(input, output);
    err = result.pre_render_err ? result.pre_render_err : result.render_err;
    // Without this, a smart render that reports no error yet renders nothing would have its
    // untouched output copied back as the frame.
    if (!err && !result.rendered) err = PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
  // The host keeps a record of every call; a long sequence must not pile them up.
  host_->ClearRecords();
  // Thrown before the copy back, so a failed render leaves the caller's image unchanged.
  if (err) throw Failure("the plug-in failed to render: error " + std::to_string(err));
  CopyRows(output, image, HostToFile16);
}

EffectVersion DecodeEffectVersion(std::uint32_t packed) {
  // The values follow the field order of EffectVersion. For 0x00080601, bit 19 gives major 1, bits
  // 9 and 10 give stage 3 and bit 0 gives build 1; major 9 would be stored as low bits 1 and high
  // bits 1, joined as 1 | 1 << 3.
  return {(packed >> 19 & 0x7) | (packed >> 26 & 0xF) << 3, packed >> 15 & 0xF, packed >> 11 & 0xF,
          packed >> 9 & 0x3, packed & 0x1FF};
}

std::string EffectVersionText(std::uint32_t packed) {
  // Indexed by the stage number, which the decoder masks to 0..3, so the four entries cover every
  // packed value.
  static const char* const kStages[] = {"development", "alpha", "beta", "release"};
  const EffectVersion v = DecodeEffectVersion(packed);
  char text[96];
  std::snprintf(text, sizeof text, "%u.%u.%u %s build %u (0x%08X)", v.major, v.minor, v.fix,
                kStages[v.stage], v.build, packed);
  return text;
}

}  // namespace tavix::ae::plugin_render
