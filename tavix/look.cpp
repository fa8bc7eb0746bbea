// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/look.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "tavix/failure.h"

namespace tavix::cli {
namespace {

namespace ctl = tavix::controls;

// "solid, duotone, tritone or pentone".
std::string JoinKeys(const ctl::Control& control) {
  std::string joined;
  const std::size_t count = control.choices.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The separator goes in front of each keyword, and the first position is tested before the
    // last, so a single choice gets neither a comma nor " or ".
    joined += (i == 0           ? ""
               : i + 1 == count ? " or "
                                : ", ") +
              std::string(control.choices[i].keyword);
  }
  return joined;
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

std::string ColourText(PackedColor colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", RedOf(colour), GreenOf(colour), BlueOf(colour));
  return text;
}

// The rows in the order of their After Effects indices, as the plug-in lists them.
std::vector<const ctl::Control*> HostOrder() {
  std::vector<const ctl::Control*> rows;
  // The indices count from 1, so the loop takes in kControlCount itself.
  for (int index = 1; index <= ctl::kControlCount; ++index) {
    rows.push_back(ctl::ControlAtAeIndex(index));
  }
  return rows;
}

}  // namespace

// Starts from the defaults and applies the options in the order given, so a repeated option ends
// with its last value. Each name must belong to a control, as the lookup is dereferenced without a
// test.
ToneValues ValuesOf(const ToneOptions& tone) {
  ToneValues values = ctl::DefaultValues();
  for (const EffectOption& option : tone.values) {
    const ctl::Control& control = *ctl::FindControl(option.name);
    switch (control.kind) {
      case ctl::Kind::Popup: {
        // Choices count from 1, which leaves 0 to mean that no choice has this keyword.
        const int choice = ctl::FindChoice(control, ChoiceKey(option.text));
        if (choice == 0) {
          throw UsageError("--" + option.name + " wants " + JoinKeys(control) + ", not " +
                           Quoted(option.text));
        }
        ctl::SetChoice(values, control, choice);
        break;
      }
      case ctl::Kind::Colour:
        ctl::SetColour(values, control,
                       PackColor(option.colour.red, option.colour.green, option.colour.blue));
        break;
      case ctl::Kind::Percentage:
        // Written as a negated "inside the range" so that a NaN, for which every comparison is
        // false, is refused too.
        if (!(option.number >= control.percent.min && option.number <= control.percent.max)) {
          throw UsageError("--" + option.name + " wants a value from " +
                           Number(control.percent.min) + " to " + Number(control.percent.max) +
                           ", not " + option.text);
        }
        ctl::SetPercent(values, control, option.number);
        break;
      // SetEffectOption files buttons under `presses`, so there is nothing to set here.
      case ctl::Kind::Button:
        break;
    }
  }
  // Buttons come after all values, wherever they stood on the command line, and each press works
  // on the result of the one before.
  for (const std::string& press : tone.presses) {
    values = ctl::Pressed(values, *ctl::FindControl(press));
  }
  return values;
}

std::string SettingsTitle(const ToneValues& values) {
  std::string title = std::string(ctl::kEffectName) + ":";
  bool first = true;
  for (const ctl::Control* control : HostOrder()) {
    std::string value;
    switch (control->kind) {
      case ctl::Kind::Popup: {
        // Any popup other than Tones is read as the interpolation, so a further popup needs a case
        // of its own here.
        const int pick = control->field == ctl::Field::Tones
                             ? static_cast<int>(values.tones)
                             : static_cast<int>(values.interpolation);
        // `pick` counts from 1 while the array counts from 0. A value outside the list is shown as
        // its number instead of being used as an index.
        value =
            ctl::IsListed(*control, pick) ? control->choices[pick - 1].text : std::to_string(pick);
        break;
      }
      case ctl::Kind::Colour:
        value = ColourText(ctl::ColourOf(values, control->stop));
        break;
      case ctl::Kind::Percentage: {
        char text[64];
        // %g drops trailing zeros: 12.5 gives "12.5%" and 0 gives "0%".
        std::snprintf(text, sizeof text, "%g%%", values.blend_percent);
        value = text;
        break;
      }
      case ctl::Kind::Button:
        continue;  // buttons hold no setting
    }
    // `first` is cleared only when a setting has been written, so a button ahead of the first
    // setting leaves no stray comma.
    title += (first ? " " : ", ") + std::string(control->name.text) + " " + value;
    first = false;
  }
  return title;
}

std::string ControlText(const ctl::Control& control) {
  switch (control.kind) {
    case ctl::Kind::Popup: {
      // The default is shown by its menu text, the choices by the keywords that can be typed.
      std::string text = "popup, default " +
                         std::string(control.choices[control.choice_default - 1].text) +
                         "; choices:";
      for (const ctl::Choice& choice : control.choices) text.append(" ").append(choice.keyword);
      return text;
    }
    case ctl::Kind::Colour:
      return "colour, default " + ColourText(control.colour_default);
    case ctl::Kind::Button:
      return "button \"" + std::string(control.button_text) + "\"";
    case ctl::Kind::Percentage: {
      char text[128];
      std::snprintf(text, sizeof text, "number, default %g; valid %g to %g",
                    control.percent.dephault, control.percent.min, control.percent.max);
      return text;
    }
  }
  return "";
}

}  // namespace tavix::cli
