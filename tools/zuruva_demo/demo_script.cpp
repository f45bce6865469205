#include "demo_script.h"

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <sstream>

#include "platform/window/virtual_keys.h"

namespace zuruva::demo {
namespace {

uint32_t KeyNamed(const std::string& name) {
  static const std::map<std::string, uint32_t> kNames{
      {"tab", vq::win::VK_TAB},      {"space", vq::win::VK_SPACE},   {"return", vq::win::VK_RETURN},
      {"enter", vq::win::VK_RETURN}, {"escape", vq::win::VK_ESCAPE}, {"left", vq::win::VK_LEFT},
      {"right", vq::win::VK_RIGHT},  {"up", vq::win::VK_UP},         {"down", vq::win::VK_DOWN},
      {"pageup", vq::win::VK_PRIOR}, {"pagedown", vq::win::VK_NEXT}, {"home", vq::win::VK_HOME},
      {"end", vq::win::VK_END},
  };
  if (const auto it = kNames.find(name); it != kNames.end())
    return it->second;
  char* end = nullptr;
  const unsigned long value = std::strtoul(name.c_str(), &end, 0);
  return !name.empty() && *end == '\0' && value > 0 && value < 256 ? static_cast<uint32_t>(value) : 0;
}

// Whole decimal integers within +-100000, all of them present.
bool ReadInts(const std::string& text, std::initializer_list<int*> out) {
  std::istringstream in(text);
  for (int* value : out) {
    long v = 0;
    if (!(in >> v) || v < -100000 || v > 100000)
      return false;
    *value = static_cast<int>(v);
  }
  std::string rest;
  return !(in >> rest);
}

bool ParseLine(const std::string& line, std::vector<Step>* steps) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty() || verb[0] == '#')
    return true;
  std::string rest;
  std::getline(in, rest);
  rest.erase(0, rest.find_first_not_of(' '));
  Step step;
  static const std::map<std::string, Step::Kind> kNamed{{"click", Step::Kind::click},
                                                        {"doubleclick", Step::Kind::doubleclick},
                                                        {"middleclick", Step::Kind::middleclick},
                                                        {"shot", Step::Kind::shot},
                                                        {"hover", Step::Kind::hover}};
  if (const auto named = kNamed.find(verb); named != kNamed.end()) {
    step.kind = named->second;
    step.text = rest;
    if (rest.empty())
      return false;
  } else if (verb == "menu") {
    step.kind = Step::Kind::menu;
    const size_t y = rest.rfind(' ');
    const size_t x = y == std::string::npos || y == 0 ? std::string::npos : rest.rfind(' ', y - 1);
    if (x == std::string::npos || x == 0 || !ReadInts(rest.substr(x + 1), {&step.from_x, &step.from_y}))
      return false;
    step.text = rest.substr(0, x);
  } else if (verb == "endmenu") {
    step.kind = Step::Kind::endmenu;
    if (!rest.empty())
      return false;
  } else if (verb == "wheel") {
    step.kind = Step::Kind::wheel;
    const size_t blank = rest.rfind(' ');
    if (blank == std::string::npos || !ReadInts(rest.substr(blank + 1), {&step.notches}) || step.notches == 0)
      return false;
    step.text = rest.substr(0, blank);
  } else if (verb == "drag") {
    step.kind = Step::Kind::drag;
    if (!ReadInts(rest, {&step.from_x, &step.from_y, &step.to_x, &step.to_y}))
      return false;
  } else if (verb == "type") {
    step.kind = Step::Kind::type;
    step.text = rest;
  } else if (verb == "key") {
    step.kind = Step::Kind::key;
    step.shift = rest.rfind("shift+", 0) == 0;
    step.vk = KeyNamed(step.shift ? rest.substr(6) : rest);
    if (step.vk == 0)
      return false;
  } else if (verb == "wait") {
    step.kind = Step::Kind::wait;
    char* end = nullptr;
    const long ms = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0' || ms < 0 || ms > 600000)
      return false;
    step.ms = static_cast<int>(ms);
  } else {
    return false;
  }
  steps->push_back(step);
  return true;
}

}  // namespace

std::optional<std::vector<Step>> ParseScript(const std::string& script, int* bad_line) {
  std::vector<Step> steps;
  std::istringstream in(script);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!ParseLine(line, &steps)) {
      *bad_line = number;
      return std::nullopt;
    }
  }
  return steps;
}

}  // namespace zuruva::demo
