// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// qv:tavix, the effect as a GEGL point filter, for GIMP (Tools > GEGL Operation) and the gegl
// command. Its properties are the table of controls, one per row, named by the rows' keywords:
// popups as enumerations whose values show the popup's texts and are typed as its keywords,
// colours as GeglColor, Flip as a boolean (set: pressed once), Blend as a number 0..100.
//
// Pixels reach the engine as GEGL hands them over in the encoded (non-linear) RGBA of the input's
// own depth and colour space, straight alpha: 8-bit input as "R'G'B'A u8", 16-bit as
// "R'G'B'A u16" (0..65535), anything else as "R'G'B'A float", unclamped. Colours reach it as
// bytes by the table's colour rule, whatever GEGL holds them in.
#include <gegl-plugin.h>
#include <gegl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "gegl/engine_link.h"

namespace tavix::gegl_op {
namespace {

namespace ctl = tavix::controls;

constexpr char kOperationName[] = "qv:tavix";

// ---- The instance ------------------------------------------------------------------------------

// One control's value as the operation holds it; members that do not belong to the row's kind
// stay unused.
struct Setting {
  int choice = 0;               // Popup: from 1
  GeglColor* colour = nullptr;  // Colour: owned reference; null reads as the row's default
  bool pressed = false;         // Button
  double percent = 0.0;         // Percentage
};

// The table of the last values toned with, shared by the threads that tone chunks of one image.
struct Prepared {
  ToneValues values;
  SharedTable table;
};

struct State {
  std::mutex mutex;  // guards everything below
  std::array<Setting, ctl::kControlCount> settings{};
  std::shared_ptr<const Prepared> prepared;
};

struct Operation {
  GeglOperationPointFilter parent_instance;
  State* state;  // constructed in the instance's own memory, see InstanceInit
  alignas(State) unsigned char state_storage[sizeof(State)];
};
struct OperationClass {
  GeglOperationPointFilterClass parent_class;
};

GType g_operation_type = 0;
gpointer g_parent_class = nullptr;

State& StateOf(gpointer object) {
  return *static_cast<Operation*>(object)->state;
}

// ---- Formats -----------------------------------------------------------------------------------

struct Formats {
  const Babl* colour;  // how a colour property is read: encoded sRGB, doubles
  const Babl* u8;
  const Babl* u16;
};
const Formats& FormatsOf() {
  static const Formats formats = {babl_format("R'G'B'A double"), babl_type("u8"), babl_type("u16")};
  return formats;
}

// The encoded RGBA, in `space`, that input of format `input` is toned in.
const Babl* ToningFormat(const Babl* input) {
  const char* encoding = "R'G'B'A float";
  const Babl* space = nullptr;
  if (input != nullptr) {
    space = babl_format_get_space(input);
    const Babl* type = babl_format_get_type(input, 0);
    if (type == FormatsOf().u8) {
      encoding = "R'G'B'A u8";
    } else if (type == FormatsOf().u16) {
      encoding = "R'G'B'A u16";
    }
  }
  return babl_format_with_space(encoding, space);
}

// The engine's layout of a toning format.
Layout LayoutOf(const Babl* format) {
  const Babl* type = babl_format_get_type(format, 0);
  if (type == FormatsOf().u8) return kLayoutU8;
  if (type == FormatsOf().u16) return kLayoutU16;
  return kLayoutF32;
}

// ---- Values ------------------------------------------------------------------------------------

// A colour property's bytes: its encoded sRGB channels, each by the table's byte rule.
PackedColor BytesOf(GeglColor* colour, const ctl::Control& control) {
  if (colour == nullptr) return control.colour_default;
  double rgba[4] = {0.0, 0.0, 0.0, 1.0};
  gegl_color_get_pixel(colour, FormatsOf().colour, rgba);
  return ctl::ColourOfUnits(rgba[0], rgba[1], rgba[2]);
}

// The engine's values of the settings; the caller holds the state's mutex.
ToneValues ValuesOf(const State& state) {
  ToneValues values{};
  for (int i = 0; i < ctl::kControlCount; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    const Setting& setting = state.settings[static_cast<std::size_t>(i)];
    ctl::SetChoice(values, control, ctl::CleanChoice(control, setting.choice));
    if (control.kind == ctl::Kind::Colour) {
      ctl::SetColour(values, control, BytesOf(setting.colour, control));
    }
    ctl::SetPercent(values, control, ctl::CleanPercent(control.percent, setting.percent));
  }
  for (int i = 0; i < ctl::kControlCount; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    if (control.kind == ctl::Kind::Button && state.settings[static_cast<std::size_t>(i)].pressed) {
      values = ctl::Pressed(values, control);
    }
  }
  return values;
}

bool SameValues(const ToneValues& a, const ToneValues& b) {
  return a.tones == b.tones && a.highlights == b.highlights && a.brights == b.brights &&
         a.midtones == b.midtones && a.darktones == b.darktones && a.shadows == b.shadows &&
         a.interpolation == b.interpolation && a.blend_percent == b.blend_percent;
}

// The prepared table for the current settings: the last one if the values are the same, else a
// new one. Null if memory runs out.
std::shared_ptr<const Prepared> PreparedFor(State& state) {
  const std::lock_guard<std::mutex> lock(state.mutex);
  const ToneValues values = ValuesOf(state);
  if (state.prepared && SameValues(state.prepared->values, values)) return state.prepared;
  SharedTable table = MakeTable(values);
  if (!table) return nullptr;
  state.prepared = std::make_shared<const Prepared>(Prepared{values, std::move(table)});
  return state.prepared;
}

// ---- Properties --------------------------------------------------------------------------------

// Property ids count from 1; id i + 1 is row i of the table.
constexpr guint IdOf(int row) {
  return static_cast<guint>(row) + 1;
}
const ctl::Control* RowOf(guint id) {
  return id >= 1 && id <= static_cast<guint>(ctl::kControlCount) ? &ctl::kControls[id - 1]
                                                                 : nullptr;
}

// The enumeration of each Popup row, registered with the module: values from 1, each choice's
// text as its name (what GIMP's popup shows) and its keyword as its nick (what is typed).
constexpr std::size_t kMaxChoices = 8;
static_assert(std::all_of(std::begin(ctl::kControls), std::end(ctl::kControls),
                          [](const ctl::Control& c) { return c.choices.size() <= kMaxChoices; }));
struct Enumeration {
  GEnumValue values[kMaxChoices + 1];  // ends with a zeroed entry
  char type_name[64];
  GType type;
};
std::array<Enumeration, ctl::kControlCount> g_enumerations{};

// "QvTavix" and the keyword in upper camel case: "QvTavixTones".
void NameEnumeration(Enumeration& enumeration, std::string_view keyword) {
  std::string name = "QvTavix";
  bool upper = true;
  for (const char c : keyword) {
    if (c == '-' || c == '_') {
      upper = true;
      continue;
    }
    name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  std::snprintf(enumeration.type_name, sizeof enumeration.type_name, "%s", name.c_str());
}

void RegisterEnumerations(GTypeModule* module) {
  for (int i = 0; i < ctl::kControlCount; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    if (control.kind != ctl::Kind::Popup) continue;
    Enumeration& enumeration = g_enumerations[static_cast<std::size_t>(i)];
    enumeration = {};
    for (std::size_t k = 0; k < control.choices.size(); ++k) {
      enumeration.values[k] = {static_cast<gint>(k + 1), control.choices[k].text,
                               control.choices[k].keyword};
    }
    NameEnumeration(enumeration, control.name.keyword);
    enumeration.type =
        g_type_module_register_enum(module, enumeration.type_name, enumeration.values);
  }
}

// "#rrggbb" of a colour, as GeglColor parses it.
std::string HexOf(PackedColor colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", RedOf(colour), GreenOf(colour), BlueOf(colour));
  return text;
}

// GIMP's rule for showing a control that depends on Tones: "tones {solid, pentone}" names the
// Tones choices that use it.
std::string VisibleWhen(const ctl::Control& control) {
  const ctl::Control* tones = nullptr;
  for (const ctl::Control& row : ctl::kControls) {
    if (row.field == ctl::Field::Tones) tones = &row;
  }
  if (tones == nullptr) return "";
  std::string rule = std::string(tones->name.keyword) + " {";
  bool first = true;
  for (std::size_t k = 0; k < tones->choices.size(); ++k) {
    if (!ctl::IsUsed(control, static_cast<ToneMode>(k + 1))) continue;
    if (!first) rule += ", ";
    rule += tones->choices[k].keyword;
    first = false;
  }
  return rule + "}";
}

GParamSpec* SpecOf(int row) {
  const ctl::Control& control = ctl::kControls[row];
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_CONSTRUCT |
                                              G_PARAM_STATIC_STRINGS | GEGL_PARAM_PAD_INPUT);
  const char* name = control.name.keyword;
  const char* label = control.name.text;
  const char* blurb = control.name.explanation;
  GParamSpec* spec = nullptr;
  switch (control.kind) {
    case ctl::Kind::Popup:
      spec = gegl_param_spec_enum(name, label, blurb,
                                  g_enumerations[static_cast<std::size_t>(row)].type,
                                  control.choice_default, flags);
      break;
    case ctl::Kind::Colour:
      spec = gegl_param_spec_color_from_string(name, label, blurb,
                                               HexOf(control.colour_default).c_str(), flags);
      break;
    case ctl::Kind::Button:
      spec = g_param_spec_boolean(name, label, blurb, FALSE, flags);
      break;
    case ctl::Kind::Percentage: {
      const ctl::PercentRange& range = control.percent;
      spec = gegl_param_spec_double(name, label, blurb, range.min, range.max, range.dephault,
                                    range.min, range.max, 1.0, flags);
      GeglParamSpecDouble* ui = GEGL_PARAM_SPEC_DOUBLE(spec);
      ui->ui_step_small = 1.0;
      ui->ui_step_big = 10.0;
      ui->ui_digits = range.precision;
      break;
    }
  }
  if (ctl::DependsOnTones(control)) {
    gegl_param_spec_set_property_key(spec, "visible",
                                     g_intern_string(VisibleWhen(control).c_str()));
  }
  return spec;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* /*spec*/) {
  const ctl::Control* control = RowOf(id);
  if (control == nullptr) return;  // GObject passes only the ids ClassInit installed
  State& state = StateOf(object);
  GeglColor* dropped = nullptr;
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    Setting& setting = state.settings[id - 1];
    switch (control->kind) {
      case ctl::Kind::Popup:
        setting.choice = g_value_get_enum(value);
        break;
      case ctl::Kind::Colour:
        dropped = setting.colour;
        setting.colour = GEGL_COLOR(g_value_dup_object(value));
        break;
      case ctl::Kind::Button:
        setting.pressed = g_value_get_boolean(value) != FALSE;
        break;
      case ctl::Kind::Percentage:
        setting.percent = g_value_get_double(value);
        break;
    }
  }
  if (dropped != nullptr) g_object_unref(dropped);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* /*spec*/) {
  const ctl::Control* control = RowOf(id);
  if (control == nullptr) return;  // GObject passes only the ids ClassInit installed
  State& state = StateOf(object);
  const std::lock_guard<std::mutex> lock(state.mutex);
  const Setting& setting = state.settings[id - 1];
  switch (control->kind) {
    case ctl::Kind::Popup:
      g_value_set_enum(value, setting.choice);
      break;
    case ctl::Kind::Colour:
      g_value_set_object(value, setting.colour);
      break;
    case ctl::Kind::Button:
      g_value_set_boolean(value, setting.pressed ? TRUE : FALSE);
      break;
    case ctl::Kind::Percentage:
      g_value_set_double(value, setting.percent);
      break;
  }
}

// ---- The operation -----------------------------------------------------------------------------

void Prepare(GeglOperation* operation) {
  const Babl* format = ToningFormat(gegl_operation_get_source_format(operation, "input"));
  gegl_operation_set_format(operation, "input", format);
  gegl_operation_set_format(operation, "output", format);
}

gboolean Process(GeglOperation* operation, void* in, void* out, glong samples,
                 const GeglRectangle* /*roi*/, gint /*level*/) {
  if (samples <= 0) return TRUE;
  try {
    const std::shared_ptr<const Prepared> prepared = PreparedFor(StateOf(operation));
    if (!prepared) return FALSE;
    ToneSamples(*prepared->table, LayoutOf(gegl_operation_get_format(operation, "output")), in, out,
                static_cast<std::size_t>(samples));
    return TRUE;
  } catch (...) {  // memory ran out: GEGL reports the chunk as failed
    return FALSE;
  }
}

void Finalize(GObject* object) {
  Operation* self = reinterpret_cast<Operation*>(object);
  for (Setting& setting : self->state->settings) {
    if (setting.colour != nullptr) g_object_unref(setting.colour);
    setting.colour = nullptr;
  }
  self->state->~State();
  self->state = nullptr;
  G_OBJECT_CLASS(g_parent_class)->finalize(object);
}

void InstanceInit(GTypeInstance* instance, gpointer /*klass*/) {
  Operation* self = reinterpret_cast<Operation*>(instance);
  self->state = new (self->state_storage) State();
  for (int i = 0; i < ctl::kControlCount; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    Setting& setting = self->state->settings[static_cast<std::size_t>(i)];
    setting.choice = control.choice_default;
    setting.percent = control.percent.dephault;
  }
}

void ClassInit(gpointer klass, gpointer /*data*/) {
  g_parent_class = g_type_class_peek_parent(klass);
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->set_property = SetProperty;
  object_class->get_property = GetProperty;
  object_class->finalize = Finalize;
  for (int row = 0; row < ctl::kControlCount; ++row) {
    g_object_class_install_property(object_class, IdOf(row), SpecOf(row));
  }

  GeglOperationClass* operation_class = GEGL_OPERATION_CLASS(klass);
  operation_class->prepare = Prepare;
  GEGL_OPERATION_POINT_FILTER_CLASS(klass)->process = Process;
  gegl_operation_class_set_keys(operation_class, "name", kOperationName, "title", ctl::kEffectName,
                                "categories", "color", "description", ctl::kEffectSummary, nullptr);
}

void ClassFinalize(gpointer /*klass*/, gpointer /*data*/) {}

const GeglModuleInfo kModuleInfo = {GEGL_MODULE_ABI_VERSION};

}  // namespace
}  // namespace tavix::gegl_op

// ---- Entry points ------------------------------------------------------------------------------

extern "C" {

G_MODULE_EXPORT const GeglModuleInfo* gegl_module_query(GTypeModule* /*module*/) {
  return &tavix::gegl_op::kModuleInfo;
}

G_MODULE_EXPORT gboolean gegl_module_register(GTypeModule* module) {
  using namespace tavix::gegl_op;
  RegisterEnumerations(module);
  GTypeInfo info{};
  info.class_size = sizeof(OperationClass);
  info.class_init = ClassInit;
  info.class_finalize = ClassFinalize;
  info.instance_size = sizeof(Operation);
  info.instance_init = InstanceInit;
  g_operation_type = g_type_module_register_type(module, GEGL_TYPE_OPERATION_POINT_FILTER,
                                                 "QvTavixOperation", &info, GTypeFlags{});
  return g_operation_type != 0 ? TRUE : FALSE;
}

}  // extern "C"
