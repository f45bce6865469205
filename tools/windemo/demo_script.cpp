#include "demo_script.h"

#include <map>
#include <sstream>

#include "platform/window/keyboard_layout.h"
#include "platform/window/virtual_keys.h"

namespace vq::windemo {
namespace {

using win::MouseButton;

std::optional<MouseButton> button_named(const std::string& name) {
  if (name == "left")
    return MouseButton::left;
  if (name == "right")
    return MouseButton::right;
  if (name == "middle")
    return MouseButton::middle;
  return std::nullopt;
}

uint32_t key_named(const std::string& name) {
  static const std::map<std::string, uint32_t> named{
      {"escape", win::VK_ESCAPE}, {"enter", win::VK_RETURN}, {"tab", win::VK_TAB},   {"left", win::VK_LEFT},
      {"right", win::VK_RIGHT},   {"up", win::VK_UP},        {"down", win::VK_DOWN}, {"space", win::VK_SPACE},
  };
  if (auto it = named.find(name); it != named.end())
    return it->second;
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(name[0])));
  return 0;
}

void add_tap(std::vector<Step>* steps, uint32_t vk, bool shift) {
  if (shift)
    steps->push_back(Step{Step::Kind::key, {}, MouseButton::left, true, 0, win::VK_SHIFT});
  steps->push_back(Step{Step::Kind::key, {}, MouseButton::left, true, 0, vk});
  steps->push_back(Step{Step::Kind::key, {}, MouseButton::left, false, 0, vk});
  if (shift)
    steps->push_back(Step{Step::Kind::key, {}, MouseButton::left, false, 0, win::VK_SHIFT});
}

// The key (and Shift) that types a character on the US layout.
bool add_typing(std::vector<Step>* steps, char c) {
  for (uint32_t vk = 1; vk < 256; ++vk) {
    for (bool shift : {false, true}) {
      if (win::key_to_char(vk, win::KeyModifiers{shift, false, false}) == static_cast<char16_t>(c)) {
        add_tap(steps, vk, shift);
        return true;
      }
    }
  }
  return false;
}

bool parse_line(const std::string& line, std::vector<Step>* steps) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty() || verb[0] == '#')
    return true;
  if (verb == "move") {
    Step s{Step::Kind::move};
    in >> s.point.x >> s.point.y;
    steps->push_back(s);
    return !in.fail();
  }
  if (verb == "down" || verb == "up") {
    std::string name;
    in >> name;
    const std::optional<MouseButton> b = button_named(name);
    if (!b)
      return false;
    steps->push_back(Step{Step::Kind::button, {}, *b, verb == "down"});
    return true;
  }
  if (verb == "wheel") {
    Step s{Step::Kind::wheel};
    in >> s.notches;
    steps->push_back(s);
    return !in.fail() && s.notches != 0;
  }
  if (verb == "press") {
    std::string name;
    in >> name;
    const uint32_t vk = key_named(name);
    if (vk != 0)
      add_tap(steps, vk, false);
    return vk != 0;
  }
  if (verb == "type") {
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ')
      text.erase(0, 1);
    for (char c : text) {
      if (!add_typing(steps, c))
        return false;
    }
    return !text.empty();
  }
  return false;
}

}  // namespace

std::optional<std::vector<Step>> parse_script(const std::string& text, int* bad_line) {
  std::vector<Step> steps;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!parse_line(line, &steps)) {
      *bad_line = number;
      return std::nullopt;
    }
  }
  return steps;
}

}  // namespace vq::windemo
