// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix_ofx_hostcheck --params <plug-in binary>: prints the parameters of a new instance as a
// host lists them (hidden ones marked), with their script names and values.
//
// tavix_ofx_hostcheck <plug-in binary> <report>: loads an OpenFX build of QV Tavix as a host
// does and renders the same frames at every depth and layout, straight and premultiplied, before
// and after a press of Flip. The report holds one line per render with a hash of the output, and
// "end failures=N"; the Windows build's report under Wine must equal the Linux build's.
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "engine/controls.h"
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/scenes.h"

namespace {

using namespace tavix::openfx::host_sim;

// Runs one plug-in through load, describe, a grid of renders and unload, writing each result to
// the report and returning how many failures it counted. Three depths, three layouts and two
// passes give 3 x 3 x 2 = 18 hash lines when every instance can be created. The three steps before
// the grid must succeed, or the check stops there; from then on a failure is counted and the run
// goes on.
int Check(const std::string& binary, std::ofstream& report) {
  Host host(binary);
  host.threads = 3;
  int failures = 0;
  // Any status but kOfxStatOK counts as a failure, kOfxStatReplyDefault too. Callers that drop the
  // answer still get the failure counted.
  const auto expect = [&](OfxStatus status, const char* what) {
    if (status != kOfxStatOK) {
      report << "failed: " << what << " status " << status << "\n";
      ++failures;
    }
    return status == kOfxStatOK;
  };
  // The || stops at the first step that fails, so describe never runs on a plug-in that did not
  // load.
  if (!expect(host.Load(), "load") || !expect(host.Describe(), "describe") ||
      !expect(host.DescribeInContext(kOfxImageEffectContextFilter), "describe in context")) {
    return failures;
  }
  report << "plugin " << host.plugin().pluginIdentifier << " " << host.plugin().pluginVersionMajor
         << "." << host.plugin().pluginVersionMinor << "\n";
  const char* const depths[] = {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat};
  struct Layout {
    const char* components;
    const char* premultiplication;
  };
  const Layout layouts[] = {{kOfxImageComponentRGBA, kOfxImageUnPreMultiplied},
                            {kOfxImageComponentRGBA, kOfxImagePreMultiplied},
                            {kOfxImageComponentRGB, kOfxImageOpaque}};
  // The upper edges are exclusive: x from -7 to 57 is 64 pixels, y from 3 to 45 is 42 rows. The
  // origin is not zero, so mistaking a coordinate for an offset into the buffer changes the
  // result.
  const OfxRectI bounds{-7, 3, 57, 45};
  // 55 by 40 pixels, inside the bounds on all four sides, so a render has to cope with a window
  // smaller than its images.
  const OfxRectI window{-5, 4, 50, 44};
  for (const char* depth : depths) {
    for (const Layout& layout : layouts) {
      auto instance = host.NewInstance(kOfxImageEffectContextFilter);
      // An instance that was not created is neither rendered nor destroyed; the next layout gets a
      // new one.
      if (!expect(host.CreateInstance(*instance), "create instance")) continue;
      SetLook(*instance);
      // The source has padded rows running downwards and the output has tight rows running
      // upwards, so each render meets both signs of row_bytes.
      Frame source = Frame::Make(depth, layout.components, bounds, 4, true);
      source.premultiplication = layout.premultiplication;
      FillSamples(source, 19u);
      // The 0xAB fill gives pixels outside the window a known value before the first render.
      Frame output = Frame::Make(depth, layout.components, bounds, 0, false, 0xAB);
      // The clips keep plain pointers to these local frames, so both must live until the last
      // render of this round.
      instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
      instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
      // Both passes share the instance and the output frame, so "flipped" starts from what "look"
      // left; the order matters.
      for (const char* pass : {"look", "flipped"}) {
        if (std::string(pass) == "flipped") {
          expect(host.InstanceChanged(*instance, tavix::controls::ControlOf("flip").name.keyword),
                 "flip");
        }
        expect(host.Render(*instance, window), "render");
        // Sixteen hex digits and the terminator. Leading zeros are kept, so 0x1f prints as
        // 000000000000001f.
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016" PRIx64, Hash(output));
        report << depth << " " << layout.components << " " << layout.premultiplication << " "
               << pass << " " << hash << "\n";
      }
      expect(host.DestroyInstance(*instance), "destroy instance");
    }
  }
  expect(host.Unload(), "unload");
  // Counted after unload, when the plug-in has had its last chance to release an image.
  if (host.outstanding_images() != 0) {
    report << "failed: images not released\n";
    ++failures;
  }
  for (const std::string& refusal : host.refusals()) {
    report << "failed: the host refused " << refusal << "\n";
    ++failures;
  }
  return failures;
}

// Returns the exit code for main: 1 when the plug-in cannot be brought as far as a live instance,
// else 0.
int ListParams(const std::string& binary) {
  Host host(binary);
  if (host.Load() != kOfxStatOK || host.Describe() != kOfxStatOK ||
      host.DescribeInContext(kOfxImageEffectContextFilter) != kOfxStatOK) {
    return 1;
  }
  auto instance = host.NewInstance(kOfxImageEffectContextFilter);
  if (host.CreateInstance(*instance) != kOfxStatOK) return 1;
  std::printf("%s  [%s]\n", host.descriptor().props.String(kOfxPropLabel).c_str(),
              host.descriptor().props.String(kOfxImageEffectPluginPropGrouping).c_str());
  for (const auto& p : instance->params.params) {
    std::string value;
    char number[64];
    if (p->type == kOfxParamTypeChoice) {
      // A choice holds its index as a double: 2.0 picks the third option.
      value = p->props.String(kOfxParamPropChoiceOption, static_cast<std::size_t>(p->value[0]));
    } else if (p->type == kOfxParamTypeRGB) {
      std::snprintf(number, sizeof number, "%.3f %.3f %.3f", p->value[0], p->value[1], p->value[2]);
      value = number;
    } else if (p->type == kOfxParamTypeDouble) {
      std::snprintf(number, sizeof number, "%.1f", p->value[0]);
      value = number;
    } else {
      // ParamDefine admits four types, so what is left here is a push button, which has no value
      // to print.
      value = "[ button ]";
    }
    const bool hidden = p->props.Int(kOfxParamPropSecret) != 0;
    std::printf("  %-18s %-22s %s%s\n", p->props.String(kOfxPropLabel).c_str(), value.c_str(),
                p->name.c_str(), hidden ? "  (hidden)" : "");
  }
  host.DestroyInstance(*instance);
  host.Unload();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the ordinary form, which also has three arguments and would take "--params" for
  // the path of a binary.
  if (argc == 3 && std::string(argv[1]) == "--params") {
    try {
      return ListParams(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavix_ofx_hostcheck: %s\n", e.what());
      return 1;
    }
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: tavix_ofx_hostcheck <plug-in binary> <report>\n"
                 "       tavix_ofx_hostcheck --params <plug-in binary>\n");
    return 2;
  }
  std::ofstream report(argv[2], std::ios::binary);  // the same bytes on every system
  if (!report) {
    std::fprintf(stderr, "tavix_ofx_hostcheck: cannot write %s\n", argv[2]);
    return 2;
  }
  int failures = 0;
  // An exception leaves Check without a count, so 1 stands in for it and the report still gets its
  // closing line.
  try {
    failures = Check(argv[1], report);
  } catch (const std::exception& e) {
    report << "failed: " << e.what() << "\n";
    failures = 1;
  }
  report << "end failures=" << failures << "\n";
  // Closing flushes the buffer, so a write that fails only now still shows in the stream state
  // tested below.
  report.close();
  return failures == 0 && report ? 0 : 1;
}
