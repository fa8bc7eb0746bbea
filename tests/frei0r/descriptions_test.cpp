// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The Kdenlive effect description and the Shotcut filter the build writes beside the module
// (frei0r/descriptions.cpp), held to the module itself, loaded with dlopen: the description is
// well-formed XML for the module's service, and both name the module's parameters in its order,
// with its kinds, its defaults, its ranges and exactly its choices, each of which the module
// takes. The QML's syntax is checked by qmllint (a test of its own).
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <frei0r.h>
}

namespace frei0r_test {
namespace {

const std::string kDescriptions = TAVIX_FREI0R_DESCRIPTIONS;

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = text.find(separator, at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) return parts;
    at = next + separator.size();
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The module, through its entry points: its parameters as it reports them, and one instance to
// try values on.
class Module {
 public:
  Module() {
    handle_ = dlopen(TAVIX_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return;
    Load(init_, "f0r_init");
    Load(plugin_info_, "f0r_get_plugin_info");
    Load(param_info_, "f0r_get_param_info");
    Load(construct_, "f0r_construct");
    Load(destruct_, "f0r_destruct");
    Load(set_, "f0r_set_param_value");
    Load(get_, "f0r_get_param_value");
    if (init_ == nullptr || construct_ == nullptr || get_ == nullptr || set_ == nullptr) return;
    init_();
    instance_ = construct_(8, 8);
  }
  ~Module() {
    if (instance_ != nullptr) destruct_(instance_);
    if (handle_ != nullptr) dlclose(handle_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool Loaded() const { return instance_ != nullptr && param_info_ != nullptr; }
  int Count() const {
    f0r_plugin_info_t info{};
    plugin_info_(&info);
    return info.num_params;
  }
  f0r_param_info_t Info(int index) const {
    f0r_param_info_t info{};
    param_info_(&info, index);
    return info;
  }
  // A choice parameter's keywords, as its explanation lists them: "...: a, b, c or d".
  std::vector<std::string> Keywords(int index) const {
    const std::string explanation = Info(index).explanation;
    const std::size_t colon = explanation.rfind(": ");
    if (colon == std::string::npos) return {};
    std::vector<std::string> keywords;
    for (const std::string& part : Split(explanation.substr(colon + 2), ", ")) {
      for (const std::string& word : Split(part, " or ")) keywords.push_back(word);
    }
    return keywords;
  }
  // Sets a text and reads back the keyword in effect.
  std::string TextInEffect(int index, const std::string& text) {
    const char* value = text.c_str();
    set_(instance_, &value, index);
    return Text(index);
  }
  std::string Text(int index) const {
    char* value = nullptr;
    get_(instance_, &value, index);
    return value != nullptr ? value : "";
  }
  double Number(int index) const {
    double value = -1;
    get_(instance_, &value, index);
    return value;
  }
  f0r_param_color_t Colour(int index) const {
    f0r_param_color_t value{};
    get_(instance_, &value, index);
    return value;
  }

 private:
  template <typename F>
  void Load(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle_, name));
  }
  void* handle_ = nullptr;
  f0r_instance_t instance_ = nullptr;
  int (*init_)() = nullptr;
  void (*plugin_info_)(f0r_plugin_info_t*) = nullptr;
  void (*param_info_)(f0r_param_info_t*, int) = nullptr;
  f0r_instance_t (*construct_)(unsigned, unsigned) = nullptr;
  void (*destruct_)(f0r_instance_t) = nullptr;
  void (*set_)(f0r_instance_t, f0r_param_t, int) = nullptr;
  void (*get_)(f0r_instance_t, f0r_param_t, int) = nullptr;
};

// "#rrggbb" of the module's colour default, each channel as the module rounds it to a byte.
std::string HexOf(const f0r_param_color_t& c) {
  char text[8];
  const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

// A choice list as a description gives it, held to the module: the module's keywords in its
// order, its default, and texts that the module reads as the keyword beside them.
void ExpectChoicesOfTheModule(Module& module, int index, const std::string& dephault,
                              const std::vector<std::string>& keywords,
                              const std::vector<std::string>& texts) {
  const std::string module_default = module.Text(index);  // read before values are tried
  EXPECT_EQ(dephault, module_default);
  EXPECT_EQ(keywords, module.Keywords(index));
  ASSERT_EQ(texts.size(), keywords.size());
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    EXPECT_EQ(module.TextInEffect(index, keywords[i]), keywords[i]);
    EXPECT_EQ(module.TextInEffect(index, texts[i]), keywords[i]) << texts[i];
  }
  module.TextInEffect(index, module_default);
}

// ---- Kdenlive ----------------------------------------------------------------------------------

std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "";
  std::string text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

std::vector<xmlNode*> Children(xmlNode* node, const char* name) {
  std::vector<xmlNode*> found;
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE &&
        xmlStrcmp(child->name, reinterpret_cast<const xmlChar*>(name)) == 0) {
      found.push_back(child);
    }
  }
  return found;
}

std::string Content(xmlNode* node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

TEST(Descriptions, KdenliveDescribesTheModulesParameters) {
  Module module;
  ASSERT_TRUE(module.Loaded()) << dlerror();
  const std::string path = kDescriptions + "/kdenlive/frei0r_qv_tavix.xml";
  xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(document, nullptr) << "not well-formed XML: " << path;
  xmlNode* effect = xmlDocGetRootElement(document);
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(effect->name), "effect");
  EXPECT_EQ(Attribute(effect, "tag"), "frei0r.qv_tavix");
  EXPECT_EQ(Attribute(effect, "id"), "frei0r.qv_tavix");
  EXPECT_EQ(Attribute(effect, "LC_NUMERIC"), "C");
  ASSERT_EQ(Children(effect, "name").size(), 1u);
  EXPECT_EQ(Content(Children(effect, "name")[0]), "QV Tavix");

  const std::vector<xmlNode*> parameters = Children(effect, "parameter");
  ASSERT_EQ(static_cast<int>(parameters.size()), module.Count());
  for (int i = 0; i < module.Count(); ++i) {
    xmlNode* parameter = parameters[static_cast<std::size_t>(i)];
    const f0r_param_info_t info = module.Info(i);
    SCOPED_TRACE(info.name);
    EXPECT_EQ(Attribute(parameter, "name"), info.name);
    ASSERT_EQ(Children(parameter, "name").size(), 1u);
    // Shown as the module names it, perhaps followed by where it counts.
    EXPECT_EQ(Content(Children(parameter, "name")[0]).rfind(info.name, 0), 0u);
    const std::string type = Attribute(parameter, "type"),
                      dephault = Attribute(parameter, "default");
    switch (info.type) {
      case F0R_PARAM_STRING: {
        EXPECT_EQ(type, "list");
        ASSERT_EQ(Children(parameter, "paramlistdisplay").size(), 1u);
        ExpectChoicesOfTheModule(module, i, dephault, Split(Attribute(parameter, "paramlist"), ";"),
                                 Split(Content(Children(parameter, "paramlistdisplay")[0]), ","));
        break;
      }
      case F0R_PARAM_COLOR:
        EXPECT_EQ(type, "color");
        EXPECT_EQ(dephault, HexOf(module.Colour(i)));
        break;
      case F0R_PARAM_BOOL:
        EXPECT_EQ(type, "bool");
        EXPECT_EQ(dephault, "0");
        EXPECT_EQ(module.Number(i), 0.0);
        break;
      case F0R_PARAM_DOUBLE: {
        // Kdenlive shows the module's 0..1 times the factor, between min and max.
        EXPECT_EQ(type, "animated");
        const double factor = std::stod(Attribute(parameter, "factor"));
        EXPECT_EQ(std::stod(dephault), module.Number(i));
        EXPECT_EQ(std::stod(Attribute(parameter, "min")) / factor, 0.0);
        EXPECT_EQ(std::stod(Attribute(parameter, "max")) / factor, 1.0);
        EXPECT_EQ(Attribute(parameter, "suffix"), "%");
        break;
      }
      default:
        ADD_FAILURE() << "a parameter type no description covers: " << info.type;
    }
  }
  xmlFreeDoc(document);
}

// ---- Shotcut -----------------------------------------------------------------------------------

TEST(Descriptions, ShotcutMetadataNamesTheModuleAndItsPanel) {
  const std::string meta = ReadText(kDescriptions + "/shotcut/qv_tavix/meta.qml");
  for (const char* line : {"import org.shotcut.qml", "type: Metadata.Filter", "name: 'QV Tavix'",
                           "mlt_service: 'frei0r.qv_tavix'", "qml: 'ui.qml'"}) {
    EXPECT_NE(meta.find(line), std::string::npos) << line << " in\n" << meta;
  }
}

// The panel's list of parameters, one line each, which its rows are made of:
//   {property: '<i>', name: '<name>', kind: '<kind>', value: <default>[, ...]},
struct QmlParameter {
  std::string property, name, kind, value;
  std::vector<std::string> keywords, texts;
  std::string minimum, maximum;
};

std::vector<std::string> QuotedList(const std::string& list) {
  std::vector<std::string> items;
  static const std::regex quoted("'([^']*)'");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    items.push_back((*it)[1]);
  }
  return items;
}

std::vector<QmlParameter> QmlParameters(const std::string& qml) {
  static const std::regex line(
      R"(\{property: '([^']*)', name: '([^']*)', kind: '([^']*)', value: ('[^']*'|[-0-9.e]+)(.*)\},)");
  static const std::regex keywords(R"(keywords: \[([^\]]*)\])"), texts(R"(texts: \[([^\]]*)\])");
  static const std::regex minimum(R"(minimum: ([-0-9.e]+))"), maximum(R"(maximum: ([-0-9.e]+))");
  std::vector<QmlParameter> found;
  std::istringstream lines(qml);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    QmlParameter p{m[1], m[2], m[3], m[4], {}, {}, "", ""};
    if (p.value.front() == '\'') p.value = p.value.substr(1, p.value.size() - 2);
    const std::string rest = m[5];
    std::smatch part;
    if (std::regex_search(rest, part, keywords)) p.keywords = QuotedList(part[1]);
    if (std::regex_search(rest, part, texts)) p.texts = QuotedList(part[1]);
    if (std::regex_search(rest, part, minimum)) p.minimum = part[1];
    if (std::regex_search(rest, part, maximum)) p.maximum = part[1];
    found.push_back(p);
  }
  return found;
}

TEST(Descriptions, ShotcutPanelDescribesTheModulesParameters) {
  Module module;
  ASSERT_TRUE(module.Loaded()) << dlerror();
  const std::string qml = ReadText(kDescriptions + "/shotcut/qv_tavix/ui.qml");
  const std::vector<QmlParameter> parameters = QmlParameters(qml);
  ASSERT_EQ(static_cast<int>(parameters.size()), module.Count()) << qml;
  const std::map<int, std::string> kinds = {{F0R_PARAM_STRING, "choice"},
                                            {F0R_PARAM_COLOR, "colour"},
                                            {F0R_PARAM_BOOL, "button"},
                                            {F0R_PARAM_DOUBLE, "percentage"}};
  for (int i = 0; i < module.Count(); ++i) {
    const QmlParameter& p = parameters[static_cast<std::size_t>(i)];
    const f0r_param_info_t info = module.Info(i);
    SCOPED_TRACE(info.name);
    EXPECT_EQ(p.property, std::to_string(i));  // Shotcut sets frei0r parameters by index
    EXPECT_EQ(p.name, info.name);
    ASSERT_EQ(kinds.count(info.type), 1u);
    EXPECT_EQ(p.kind, kinds.at(info.type));
    switch (info.type) {
      case F0R_PARAM_STRING:
        ExpectChoicesOfTheModule(module, i, p.value, p.keywords, p.texts);
        // Each choice has its row in the combo box and its entry in the reading function.
        EXPECT_NE(qml.find("parameters[" + std::to_string(i) + "].texts"), std::string::npos);
        break;
      case F0R_PARAM_COLOR:
        EXPECT_EQ(p.value, HexOf(module.Colour(i)));
        break;
      case F0R_PARAM_BOOL:
        // Flip is a button that exchanges the colours; the parameter itself stays 0.
        EXPECT_EQ(std::stod(p.value), module.Number(i));
        EXPECT_NE(qml.find("onClicked: flip()"), std::string::npos);
        break;
      case F0R_PARAM_DOUBLE:
        EXPECT_EQ(std::stod(p.value), module.Number(i));
        EXPECT_EQ(p.minimum, "0");
        EXPECT_EQ(p.maximum, "100");
        break;
      default:
        break;
    }
  }
}

}  // namespace
}  // namespace frei0r_test
