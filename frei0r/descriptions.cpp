// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix_frei0r_descriptions <folder>: writes what two video editors need, beside the module
// itself, to offer the filter with a control for every parameter, made from the table of controls
// and the module's parameter info, so that a new control is still one row of the table:
//
//   <folder>/kdenlive/frei0r_qv_tavix.xml   Kdenlive's effect description (share/kdenlive/effects)
//   <folder>/shotcut/qv_tavix/meta.qml      Shotcut's filter: its metadata and its panel
//   <folder>/shotcut/qv_tavix/ui.qml        (share/shotcut/qml/filters)
//
// Both name the parameters by the module's names and set them as the module reads them: a choice
// as its keyword, a colour as #rrggbb, Flip as 0 or 1, Blend as 0..1.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/controls.h"
#include "frei0r/filter.h"

namespace {

namespace ctl = tavix::controls;
namespace f0r = tavix::frei0r;
using tavix::PackedColor;
using tavix::ToneMode;

// Both descriptions take the service name from here: the effect's tag and id for Kdenlive, and
// mlt_service for Shotcut. A change here moves both editors together.
constexpr char kService[] = "frei0r.qv_tavix";

// Works in one pass over the input, so the ampersand of an entity it has just written is not
// escaped again. Apostrophes pass through unchanged, so the result fits element text and
// attributes in double quotes, which is how Kdenlive() uses it.
std::string EscapeXml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A JavaScript string literal in single quotes.
std::string Js(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    // A quote would end the literal and a backslash would start an escape, so both get a backslash
    // in front: it's becomes 'it\'s'. Line breaks are copied as they are, so the text must be a
    // single line.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string Hex(PackedColor colour) {
  // Exactly room for the hash, six digits and the terminating NUL, with each channel in 0..255.
  // Red 255, green 128 and blue 0 give #ff8000.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", tavix::RedOf(colour), tavix::GreenOf(colour),
                tavix::BlueOf(colour));
  return text;
}

// A number as written in a description: shortest form, "C" locale.
std::string Number(double value) {
  char text[32];
  // Seventeen significant digits are enough to read any finite double back unchanged, and %g drops
  // trailing zeros: 50 is written as 50 and 0.5 as 0.5, but 0.1 as 0.10000000000000001. A program
  // starts in the "C" locale and nothing here changes it, so the separator is a point.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The control whose value decides which others count. It is found by its keyword, and the panel's
// visibility tests also name its combo box tonesCombo, so renaming the keyword means changing both
// places.
const ctl::Control& Tones() {
  return ctl::ControlOf("tones");
}

// The Tones values (from 1) that use the control.
std::vector<int> TonesUsing(const ctl::Control& control) {
  std::vector<int> used;
  // Choice values count from 1, while the choices themselves are indexed from 0, hence the value -
  // 1 wherever a text is looked up. The result is in ascending order, which gives the lists below
  // the order of the table.
  for (int value = 1; value <= static_cast<int>(Tones().choices.size()); ++value) {
    if (ctl::IsUsed(control, static_cast<ToneMode>(value))) used.push_back(value);
  }
  return used;
}

// "Solid, Tritone and Pentone": the Tones choices that use the control, or "" when all do.
std::string UsedBy(const ctl::Control& control) {
  const std::vector<int> used = TonesUsing(control);
  // The empty string is a signal to the callers as well: Kdenlive() then adds no mark to the name,
  // and ShotcutUi() writes no visibility condition.
  if (used.size() == Tones().choices.size()) return "";
  std::string text;
  for (std::size_t i = 0; i < used.size(); ++i) {
    // The separator goes before each item but the first, and the last one gets the word. Two items
    // read "A and B", three read "A, B and C".
    if (i > 0) text += i + 1 == used.size() ? " and " : ", ";
    text += Tones().choices[static_cast<std::size_t>(used[i] - 1)].text;
  }
  return text;
}

// "Pentone only" or "not in Solid", whichever is shorter; "" when every Tones choice uses it.
std::string Mark(const ctl::Control& control) {
  const std::vector<int> used = TonesUsing(control);
  const std::size_t count = Tones().choices.size();
  if (used.size() == count) return "";
  // The complement of the used values. Together the two lists cover each Tones choice once, so
  // comparing their sizes finds the shorter wording.
  std::vector<int> unused;
  for (int value = 1; value <= static_cast<int>(count); ++value) {
    if (std::find(used.begin(), used.end(), value) == used.end()) unused.push_back(value);
  }
  const auto list = [](const std::vector<int>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text += i + 1 == values.size() ? " or " : ", ";
      text += Tones().choices[static_cast<std::size_t>(values[i] - 1)].text;
    }
    return text;
  };
  // With four choices, a control used by three is marked "not in" the fourth, and a control used
  // by one is marked with that one and "only". A tie of two and two takes the "only" form.
  return used.size() <= unused.size() ? list(used) + " only" : "not in " + list(unused);
}

int IndexOf(const ctl::Control& control) {
  // Pointer subtraction, valid only for a reference into kControls itself. Loops that call this
  // must therefore bind their control by reference: the address of a copy would give a meaningless
  // index. The same index selects the parameter in InfoOf().
  return static_cast<int>(&control - ctl::kControls);
}

// ---- Kdenlive ----------------------------------------------------------------------------------

// Kdenlive shows a parameter by its <name> and sets it by its name attribute. Its format cannot
// hide one parameter by the value of another, so a colour or Interpolation that some Tones
// choices leave unused says in its name where it counts ("Brights (Pentone only)").
std::string Kdenlive() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE kpartgui>\n"
      "<!-- Copyright 2026 the QV Tavix contributors -->\n"
      "<!-- SPDX-License-Identifier: BSD-3-Clause -->\n"
      "<!-- Made by tavix_frei0r_descriptions from the table of controls. -->\n";
  // LC_NUMERIC declares that the numbers in this description use a decimal point, which is how
  // Number() writes them.
  xml +=
      std::string("<effect LC_NUMERIC=\"C\" tag=\"") + kService + "\" id=\"" + kService + "\">\n";
  xml += "    <name>" + EscapeXml(ctl::kEffectName) + "</name>\n";
  xml += "    <description>" + EscapeXml(ctl::kEffectSummary) + "</description>\n";
  xml += "    <author>" + EscapeXml(ctl::kEffectMaker) + "</author>\n";
  for (const ctl::Control& control : ctl::kControls) {
    // The name attribute is what sets the parameter, so it comes from the module's own info, the
    // same string a host gets from f0r_get_param_info.
    const f0r::ParamInfo& info = f0r::InfoOf(IndexOf(control));
    const std::string name = EscapeXml(info.name);
    // A separate copy, so that the mark added below changes only the name on display. Added to the
    // name attribute, it would no longer match a parameter of the module.
    std::string shown = info.name;
    const std::string used_by = UsedBy(control);
    if (!used_by.empty()) shown += " (" + Mark(control) + ")";
    // Each case of the switch finishes this opening tag, including its closing bracket. What
    // belongs inside the element before the displayed name goes into extra.
    std::string head = "    <parameter type=\"";
    std::string extra;
    switch (control.kind) {
      case ctl::Kind::Popup: {
        // The two lists correspond by position: the keyword is what gets set and the text is what
        // the user sees. Keywords are joined by semicolons and texts by commas, so a keyword must
        // not contain a semicolon, nor a text a comma.
        std::string keywords, texts;
        for (const ctl::Choice& choice : control.choices) {
          keywords += std::string(keywords.empty() ? "" : ";") + choice.keyword;
          texts += std::string(texts.empty() ? "" : ",") + choice.text;
        }
        // choice_default counts from 1, so a default of 1 picks the first entry, at index 0. The
        // keyword is written rather than the number because the module reads a choice as text.
        head += "list\" name=\"" + name + "\" default=\"" +
                control.choices[static_cast<std::size_t>(control.choice_default - 1)].keyword +
                "\" paramlist=\"" + EscapeXml(keywords) + "\">\n";
        extra = "        <paramlistdisplay>" + EscapeXml(texts) + "</paramlistdisplay>\n";
        break;
      }
      case ctl::Kind::Colour:
        head += "color\" name=\"" + name + "\" default=\"" + Hex(control.colour_default) + "\">\n";
        break;
      case ctl::Kind::Button:
        // Kdenlive has no button: a checkbox renders as if Flip had been pressed once.
        head += "bool\" name=\"" + name + "\" default=\"0\">\n";
        break;
      case ctl::Kind::Percentage: {
        // The module takes 0..1 across the range; Kdenlive shows it times the factor.
        const ctl::PercentRange& range = control.percent;
        head += "animated\" name=\"" + name + "\" default=\"" +
                Number(ctl::UnitOfPercent(range, range.dephault)) + "\" min=\"" +
                Number(range.min) + "\" max=\"" + Number(range.max) + "\" factor=\"" +
                Number(range.max - range.min) + "\" decimals=\"" + std::to_string(range.precision) +
                "\" suffix=\"%\">\n";
        break;
      }
    }
    xml += head + extra + "        <name>" + EscapeXml(shown) + "</name>\n";
    std::string comment = control.name.explanation;
    // The comment spells out the full list of choices even where the name carries the shorter "not
    // in" form.
    if (!used_by.empty()) comment += "; used by " + used_by;
    xml += "        <comment>" + EscapeXml(comment) + "</comment>\n";
    xml += "    </parameter>\n";
  }
  return xml + "</effect>\n";
}

// ---- Shotcut -----------------------------------------------------------------------------------

std::string ShotcutMeta() {
  // The metadata refers to the panel by its bare file name, so both files must end up in the same
  // folder, as main() arranges.
  return std::string(
             "// Copyright 2026 the QV Tavix contributors\n"
             "// SPDX-License-Identifier: BSD-3-Clause\n"
             "// Made by tavix_frei0r_descriptions from the table of controls.\n"
             "import QtQuick 2.0\n"
             "import org.shotcut.qml 1.0\n\n"
             "Metadata {\n"
             "    type: Metadata.Filter\n"
             "    name: ") +
         Js(ctl::kEffectName) +
         "\n"
         "    keywords: 'colour color tone toning duotone tritone pentone gradient map tint "
         "qv tavix'\n"
         "    mlt_service: " +
         Js(kService) +
         "\n"
         "    qml: 'ui.qml'\n"
         "}\n";
}

// The QML id stem of a parameter's control: its keyword ("tonesCombo", "highlightsPicker").
std::string Id(const ctl::Control& control) {
  // QML wants an id to begin with a lowercase letter or an underscore and to be unique in its
  // file. Keywords in the table must keep to that, since the ids are built by adding Combo, Picker
  // or Slider to them.
  return control.name.keyword;
}

// The panel: one row per parameter (label, control, reset), in the module's order. The
// `parameters` list at its top is what the rows are made of: each parameter's property (its
// index), name, kind, default as the module takes it, and choices.
std::string ShotcutUi() {
  std::string qml =
      "// Copyright 2026 the QV Tavix contributors\n"
      "// SPDX-License-Identifier: BSD-3-Clause\n"
      "// Made by tavix_frei0r_descriptions from the table of controls.\n"
      "import QtQuick 2.12\n"
      "import QtQuick.Controls 2.12\n"
      "import QtQuick.Layouts 1.12\n"
      "import Shotcut.Controls 1.0 as Shotcut\n\n"
      "Item {\n"
      "    id: root\n\n"
      "    // One line per parameter: property, name, kind, default, choices (keywords, texts).\n"
      "    readonly property var parameters: [\n";
  // Each control adds exactly one entry, in table order, so an entry's position equals
  // IndexOf(control). The code generated further down relies on this when it addresses
  // parameters[index].
  for (const ctl::Control& control : ctl::kControls) {
    const int index = IndexOf(control);
    const f0r::ParamInfo& info = f0r::InfoOf(index);
    qml += "        {property: " + Js(std::to_string(index)) + ", name: " + Js(info.name);
    switch (control.kind) {
      case ctl::Kind::Popup: {
        std::string keywords, texts;
        for (const ctl::Choice& choice : control.choices) {
          keywords += std::string(keywords.empty() ? "" : ", ") + Js(choice.keyword);
          texts += std::string(texts.empty() ? "" : ", ") + Js(choice.text);
        }
        qml += ", kind: 'choice', value: " +
               Js(control.choices[static_cast<std::size_t>(control.choice_default - 1)].keyword) +
               ", keywords: [" + keywords + "], texts: [" + texts + "]";
        break;
      }
      case ctl::Kind::Colour:
        qml += ", kind: 'colour', value: " + Js(Hex(control.colour_default));
        break;
      case ctl::Kind::Button:
        qml += ", kind: 'button', value: 0";
        break;
      case ctl::Kind::Percentage:
        // The value is in the module's unit but minimum and maximum are percentages. The generated
        // slider code converts between the two with these bounds.
        qml += ", kind: 'percentage', value: " +
               Number(ctl::UnitOfPercent(control.percent, control.percent.dephault)) +
               ", minimum: " + Number(control.percent.min) +
               ", maximum: " + Number(control.percent.max);
        break;
    }
    // The comma after the last entry is harmless: JavaScript allows it and adds no element.
    qml += "},\n";
  }
  // In the generated script, ready starts as false so that pickers and sliders do not write to the
  // filter while they are being created or loaded. choiceIndex lowercases the typed value and the
  // texts but not the keywords, so keywords must be lowercase in the table. colourOf drops the
  // alpha from whichever end holds it: 0xff800040 and #40ff8000 both become #ff8000.
  qml +=
      "    ]\n"
      "    property var defaultParameters: parameters.map(function (p) { return p.property })\n"
      "    property bool ready: false\n\n"
      "    width: 350\n"
      "    height: 330\n\n"
      "    // The position in a choice list of a value as the module reads it: its keyword or its\n"
      "    // text in any case; anything else as the module's stand-in.\n"
      "    function choiceIndex(p, value, unlisted) {\n"
      "        var typed = String(value).toLowerCase();\n"
      "        for (var i = 0; i < p.keywords.length; ++i) {\n"
      "            if (typed === p.keywords[i] || typed === p.texts[i].toLowerCase())\n"
      "                return i;\n"
      "        }\n"
      "        return unlisted;\n"
      "    }\n\n"
      "    // A colour as MLT reads it (#rrggbb, #aarrggbb, 0xrrggbbaa) as a picker shows it.\n"
      "    function colourOf(text) {\n"
      "        var t = String(text);\n"
      "        if (/^0x[0-9a-fA-F]{8}$/.test(t))\n"
      "            return '#' + t.substring(2, 8);\n"
      "        if (/^#[0-9a-fA-F]{8}$/.test(t))\n"
      "            return '#' + t.substring(3);\n"
      "        return t;\n"
      "    }\n\n"
      "    function setControls() {\n"
      "        ready = false;\n";
  // Reading the filter's values into the controls.
  for (const ctl::Control& control : ctl::kControls) {
    const int index = IndexOf(control);
    const std::string p = "parameters[" + std::to_string(index) + "]";
    switch (control.kind) {
      case ctl::Kind::Popup:
        // choice_unlisted counts from 1 and a combo box from 0, hence the subtraction. It is the
        // entry shown when the stored value matches neither a keyword nor a text.
        qml += "        " + Id(control) + "Combo.currentIndex = choiceIndex(" + p +
               ", filter.get(" + p + ".property), " + std::to_string(control.choice_unlisted - 1) +
               ");\n";
        break;
      case ctl::Kind::Colour:
        // Assigning the picker's value fires its change handler. Because ready is false at this
        // point, the handler does not write the value back to the filter.
        qml +=
            "        " + Id(control) + "Picker.value = colourOf(filter.get(" + p + ".property));\n";
        break;
      case ctl::Kind::Button:
        break;
      case ctl::Kind::Percentage:
        // Maps the unit value onto the percentage range, the reverse of what the slider's handler
        // does. With a range of 0 to 200, a stored 0.25 puts the slider at 50.
        qml += "        " + Id(control) + "Slider.value = " + p + ".minimum + filter.getDouble(" +
               p + ".property) * (" + p + ".maximum - " + p + ".minimum);\n";
        break;
    }
  }
  // Only now may the handlers write again. flip() depends on that: it touches the pickers alone,
  // and their change handlers carry the new colours to the filter.
  qml +=
      "        ready = true;\n"
      "    }\n\n"
      "    // Flip exchanges the colours, as the effect's Flip button does.\n"
      "    function flip() {\n"
      "        var kept;\n";
  for (const ctl::StopPair& pair : ctl::kFlipSwaps) {
    const std::string a = Id(ctl::ColourControlOf(pair.a)) + "Picker";
    const std::string b = Id(ctl::ColourControlOf(pair.b)) + "Picker";
    // Three steps per pair, because the first assignment overwrites a: its old value has to be
    // kept until b has been read. One variable serves all the pairs in turn.
    qml += "        kept = " + a + ".value;\n        " + a + ".value = " + b + ".value;\n        " +
           b + ".value = kept;\n";
  }
  // The defaults of a new filter are set before anything reads them. The function is left open
  // here, because the loop below adds its statements to the same handler.
  qml +=
      "    }\n\n"
      "    Component.onCompleted: {\n"
      "        presetItem.parameters = defaultParameters;\n"
      "        if (filter.isNew) {\n"
      "            for (var i = 0; i < parameters.length; ++i)\n"
      "                filter.set(parameters[i].property, parameters[i].value);\n"
      "            filter.savePreset(defaultParameters);\n"
      "        }\n";
  // The Flip parameter itself renders as if pressed once; the panel keeps it at 0 and exchanges
  // the colours instead. A project that holds it set (as melt and Kdenlive may) gets the same
  // exchange on opening, which renders the same, so that the pickers show what renders.
  for (const ctl::Control& control : ctl::kControls) {
    if (control.kind != ctl::Kind::Button) continue;
    const std::string flip = "parameters[" + std::to_string(IndexOf(control)) + "].property";
    // The threshold of 0.5 is the one SetParam() applies to a button, so the panel treats Flip as
    // pressed exactly when the module does.
    qml += "        if (filter.getDouble(" + flip + ") >= 0.5) {\n            var kept;\n";
    for (const ctl::StopPair& pair : ctl::kFlipSwaps) {
      const std::string a =
          "parameters[" + std::to_string(IndexOf(ctl::ColourControlOf(pair.a))) + "].property";
      const std::string b =
          "parameters[" + std::to_string(IndexOf(ctl::ColourControlOf(pair.b))) + "].property";
      // The exchange is made on the filter's stored values, not on the pickers, since those are
      // not loaded until setControls() runs at the end of the handler.
      qml += "            kept = filter.get(" + a + ");\n            filter.set(" + a +
             ", filter.get(" + b + "));\n            filter.set(" + b + ", kept);\n";
    }
    // Clearing Flip completes the exchange. Left set, it would make the module exchange the
    // colours a second time, and the next opening of the panel would do so again.
    qml += "            filter.set(" + flip + ", 0);\n        }\n";
  }
  // setControls() comes last, so the controls show the defaults or exchanged colours stored above.
  // The grid has three columns filled in order, so each row must supply exactly three cells; the
  // preset row does it with one label and one item spanning two.
  qml +=
      "        setControls();\n"
      "    }\n\n"
      "    GridLayout {\n"
      "        columns: 3\n"
      "        anchors.fill: parent\n"
      "        anchors.margins: 8\n\n"
      "        Label {\n"
      "            text: qsTr('Preset')\n"
      "            Layout.alignment: Qt.AlignRight\n"
      "        }\n\n"
      "        Shotcut.Preset {\n"
      "            id: presetItem\n\n"
      "            Layout.columnSpan: 2\n"
      "            onPresetSelected: setControls()\n"
      "        }\n";
  for (const ctl::Control& control : ctl::kControls) {
    const int index = IndexOf(control);
    const std::string p = "parameters[" + std::to_string(index) + "]";
    const std::string id = Id(control);
    // A layout skips invisible items, so in a choice or colour row the same condition goes on the
    // label, the control and the reset button. Hiding only one of them would shift the following
    // cells into the wrong columns.
    std::string visible;
    if (!UsedBy(control).empty()) {
      std::string used;
      for (const int value : TonesUsing(control)) {
        // The combo box counts from 0, so Tones values 1 and 3 become the list [0, 2].
        used += std::string(used.empty() ? "" : ", ") + std::to_string(value - 1);
      }
      visible = "            visible: [" + used + "].indexOf(tonesCombo.currentIndex) >= 0\n";
    }
    qml += "\n        Label {\n            text: qsTr(" + Js(control.name.text) +
           ")\n            Layout.alignment: Qt.AlignRight\n" + visible + "        }\n";
    switch (control.kind) {
      case ctl::Kind::Popup: {
        // onActivated fires when the user picks an entry, not when a script sets currentIndex, so
        // this handler needs no check of ready.
        qml += "\n        Shotcut.ComboBox {\n            id: " + id +
               "Combo\n\n            implicitWidth: 180\n" + visible + "            model: " + p +
               ".texts\n            onActivated: filter.set(" + p + ".property, " + p +
               ".keywords[currentIndex])\n        }\n";
        // For the same reason the reset has to do both things itself: store the default keyword in
        // the filter and move the combo box to it.
        qml += "\n        Shotcut.UndoButton {\n" + visible +
               "            onClicked: {\n                filter.set(" + p + ".property, " + p +
               ".value);\n                " + id +
               "Combo.currentIndex = " + std::to_string(control.choice_default - 1) +
               ";\n            }\n        }\n";
        break;
      }
      case ctl::Kind::Colour:
        // A nine-character value is #aarrggbb. Cutting the first three characters and putting the
        // hash back leaves #rrggbb: #ffff8000 is stored as #ff8000.
        qml += "\n        Shotcut.ColorPicker {\n            id: " + id + "Picker\n\n" + visible +
               "            onValueChanged: if (ready) filter.set(" + p +
               ".property, String(value).length === 9 ? '#' + String(value).substring(3) : "
               "value)\n        }\n";
        // Setting the picker is enough here, since its change handler stores the colour in the
        // filter.
        qml += "\n        Shotcut.UndoButton {\n" + visible + "            onClicked: " + id +
               "Picker.value = " + p + ".value\n        }\n";
        break;
      case ctl::Kind::Button:
        // A button has no value to reset, so an empty item takes the third column and keeps the
        // next row aligned.
        qml += "\n        Shotcut.Button {\n            text: qsTr(" + Js(control.button_text) +
               ")\n            onClicked: flip()\n        }\n\n        Item {\n"
               "            width: 1\n        }\n";
        break;
      case ctl::Kind::Percentage:
        // The handler turns the percentage back into the module's unit: with a range of 0 to 200,
        // a slider at 50 stores 0.25. The range must not be empty, as its width is the divisor.
        qml += "\n        Shotcut.SliderSpinner {\n            id: " + id +
               "Slider\n\n            minimumValue: " + p +
               ".minimum\n            maximumValue: " + p +
               ".maximum\n            decimals: " + std::to_string(control.percent.precision) +
               "\n            suffix: ' %'\n            onValueChanged: if (ready) filter.set(" +
               p + ".property, (value - " + p + ".minimum) / (" + p + ".maximum - " + p +
               ".minimum))\n        }\n";
        // The reset uses the default as a percentage, because the slider works in percentages; the
        // entry's own value is in the module's unit.
        qml += "\n        Shotcut.UndoButton {\n            onClicked: " + id +
               "Slider.value = " + Number(control.percent.dephault) + "\n        }\n";
        break;
    }
  }
  // The last item takes up the spare height, which keeps the rows together at the top of the
  // panel.
  qml +=
      "\n        Item {\n"
      "            Layout.fillHeight: true\n"
      "        }\n"
      "    }\n"
      "}\n";
  return qml;
}

bool Write(const std::filesystem::path& path, const std::string& text) {
  // The error code keeps create_directories from throwing. Its value is not examined, because a
  // folder that could not be made shows up as a failed stream below.
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // Binary mode keeps the line ends as they are on every platform, and an existing file is
  // replaced.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing before the test flushes the buffer, so an error that appears only on the final write,
  // such as a full disk, is reported too.
  file.close();
  if (!file) {
    std::cerr << "tavix_frei0r_descriptions: cannot write " << path.string() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tavix_frei0r_descriptions <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // The first failure stops the chain: later files are not written, and those already written
  // stay. The exit status is then 1, while 2 is kept for wrong usage.
  const bool written = Write(folder / "kdenlive" / "frei0r_qv_tavix.xml", Kdenlive()) &&
                       Write(folder / "shotcut" / "qv_tavix" / "meta.qml", ShotcutMeta()) &&
                       Write(folder / "shotcut" / "qv_tavix" / "ui.qml", ShotcutUi());
  return written ? 0 : 1;
}
