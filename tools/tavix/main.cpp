// tavix: tones image files and sequences from the command line through the QV Tavix plug-in,
// loaded and driven by the host simulation exactly as the host application would.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "image_io.h"
#include "options.h"

int main(int argc, char** argv) {
  using namespace tavix::cli;
  RemoveTemporaryOutputOnSignals();
  Options options;
  try {
    options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& failure) {
    std::cerr << "tavix: " << failure.what() << "\n";
    return 2;
  }
  try {
    switch (options.command) {
      case Command::Render:
        return RunRender(options);
      case Command::Ramp:
        return RunRamp(options);
      case Command::Lut:
        return RunLut(options);
      case Command::Info:
        return RunInfo(options);
      case Command::Demo:
        return RunDemo(options);
      case Command::Help:
        break;
    }
    std::cout << UsageText();
    return 0;
  } catch (const Failure& failure) {
    std::cerr << "tavix: " << failure.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "tavix: internal error: " << error.what() << "\n";
  }
  return 1;
}
