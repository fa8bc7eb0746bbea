// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix_plugin_render: tavix's commands with every frame toned by a build of the After Effects
// plug-in, loaded and driven by the host simulation as the host application would. For checking
// the plug-in against tavix and the engine; it is not installed.
//
//   tavix_plugin_render [--plugin PATH] [--render smart|legacy] TAVIX-COMMAND [ARGS] [OPTIONS]
//
// The library defaults to the one this build made. `version` adds the plug-in's own version line.
#include <sys/stat.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "ae/plugin_render/plugin_toner.h"
#include "tavix/commands.h"
#include "tavix/failure.h"
#include "tavix/options.h"
#include "tavix/output_file.h"

namespace {

using namespace tavix::cli;
namespace pr = tavix::ae::plugin_render;

constexpr char kName[] = "tavix_plugin_render: ";

}  // namespace

int main(int argc, char** argv) {
  RemoveTemporaryOutputOnSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string plugin = TAVIX_BUILD_PLUGIN;
  pr::RenderPath path = pr::RenderPath::Smart;
  Options options;
  try {
    while (!args.empty() && (args[0] == "--plugin" || args[0] == "--render")) {
      if (args.size() < 2) throw UsageError(args[0] + " needs a value");
      const std::string value = ChoiceKey(args[1]);
      if (args[0] == "--plugin") {
        plugin = args[1];
      } else if (value == "smart" || value == "legacy") {
        path = value == "smart" ? pr::RenderPath::Smart : pr::RenderPath::Legacy;
      } else {
        throw UsageError("--render wants smart or legacy, not " + Quoted(args[1]));
      }
      args.erase(args.begin(), args.begin() + 2);
    }
    options = ParseArguments(args);
    // The library is an input of every command: nothing is written over it.
    struct stat library {};
    struct stat output {};
    if (!options.arguments.empty() && options.command != Command::Help &&
        stat(plugin.c_str(), &library) == 0 &&
        stat(options.arguments.back().c_str(), &output) == 0 && library.st_dev == output.st_dev &&
        library.st_ino == output.st_ino) {
      throw UsageError("output " + Quoted(options.arguments.back()) +
                       " is the plug-in; choose another output");
    }
  } catch (const Failure& failure) {
    std::cerr << kName << failure.what() << "\n";
    return kExitUsage;
  }
  try {
    pr::PluginToner toner(plugin, static_cast<int>(ThreadCount(options)), path);
    const int status = RunCommand(options, toner);
    if (options.command == Command::Version) {
      std::cout << "plug-in " << toner.host().registration().name << " "
                << pr::EffectVersionText(toner.version()) << ", " << plugin << "\n";
    }
    std::cout.flush();
    return std::cout ? status : kExitFailure;
  } catch (const UsageError& error) {
    std::cerr << kName << error.what() << "\n";
    return kExitUsage;
  } catch (const Failure& failure) {
    std::cerr << kName << failure.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << kName << "internal error: " << error.what() << "\n";
  }
  return kExitFailure;
}
