#include "uidriver_script.h"

#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/compiler/container_warnings.h"

namespace vq::uidriver {
namespace {

// A whole decimal or 0x hexadecimal number, maybe negative.
bool ReadNumber(const std::string& text, long long* out) {
  if (text.empty())
    return false;
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 0);
  return *end == '\0';
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

bool OneOf(const std::string& word, std::initializer_list<const char*> choices) {
  for (const char* choice : choices) {
    if (word == choice)
      return true;
  }
  return false;
}

// "scan hold EVENT [PERCENT]", "scan release", "size WIDTH HEIGHT",
// "recv-place NAME=PATH".
// GCC 12 at -O3 takes the inline buffers of the steps' strings for uninitialised
// memory, and sees the "\\n" replacement copy past its bound.
VQ_CONTAINER_WARNINGS_OFF
bool ParseHolds(const std::string& verb, const std::string& rest, Step* step) {
  const std::vector<std::string> words = Words(rest);
  long long event = 0;
  long long percent = 0;
  if (verb == "scan" && words.size() == 1 && words[0] == "release") {
    *step = Step{Step::Kind::scan, {}, "release"};
    return true;
  }
  if (verb == "scan" && (words.size() == 2 || words.size() == 3) && words[0] == "hold" &&
      ReadNumber(words[1], &event) && (words.size() == 2 || ReadNumber(words[2], &percent)) && percent >= 0 &&
      percent <= 100) {
    *step = Step{Step::Kind::scan, {}, "hold", {}, static_cast<uint32_t>(event), static_cast<uint64_t>(percent), 0};
    return true;
  }
  long long width = 0;
  long long height = 0;
  if (verb == "size" && words.size() == 2 && ReadNumber(words[0], &width) && ReadNumber(words[1], &height) &&
      width > 0 && height > 0) {
    *step = Step{Step::Kind::size, {}, {}, {}, 0, static_cast<uint64_t>(width), height};
    return true;
  }
  const size_t equals = rest.find('=');
  if (verb == "recv-place" && equals != std::string::npos && equals > 0 && equals + 1 < rest.size()) {
    *step = Step{Step::Kind::recv_place, {}, rest.substr(0, equals), rest.substr(equals + 1)};
    return true;
  }
  return false;
}

bool ParseOwn(const std::string& verb, const std::string& rest, Step* step) {
  const std::vector<std::string> words = Words(rest);
  long long a = 0;
  long long b = 0;
  if (verb == "notify" && words.size() == 3 && ReadNumber(words[1], &a) && ReadNumber(words[2], &b)) {
    *step = Step{Step::Kind::notify, {}, words[0], {}, static_cast<uint32_t>(a), static_cast<uint64_t>(b), 0};
    return true;
  }
  long long c = 0;
  if (verb == "post" && words.size() == 3 && ReadNumber(words[0], &a) && ReadNumber(words[1], &b) &&
      ReadNumber(words[2], &c)) {
    *step = Step{Step::Kind::post, {}, {}, {}, static_cast<uint32_t>(a), static_cast<uint64_t>(b), c};
    return true;
  }
  if (verb == "answer" && words.size() == 1 && OneOf(words[0], {"ok", "cancel", "close"})) {
    *step = Step{Step::Kind::answer, {}, words[0]};
    return true;
  }
  if (verb == "wait-state" && words.size() == 1) {
    *step = Step{Step::Kind::wait_state, {}, words[0]};
    return true;
  }
  if (verb == "expect-text" && !words.empty()) {
    const size_t at = rest.find(words[0]) + words[0].size();
    std::string text = at < rest.size() ? rest.substr(at + 1) : "";
    for (size_t lf; (lf = text.find("\\n")) != std::string::npos;)
      text.replace(lf, 2, "\n");
    *step = Step{Step::Kind::expect_text, {}, words[0], text};
    return true;
  }
  if (verb == "expect-focus" && words.size() == 1) {
    *step = Step{Step::Kind::expect_focus, {}, words[0]};
    return true;
  }
  if (verb == "tab-to" && !words.empty()) {
    const size_t at = rest.find(words[0]) + words[0].size();
    *step = Step{Step::Kind::tab_to, {}, words[0], at < rest.size() ? rest.substr(at + 1) : ""};
    return true;
  }
  if (verb == "box" && words.size() == 1 && OneOf(words[0], {"plain", "rich", "loading"})) {
    *step = Step{Step::Kind::box, {}, words[0]};
    return true;
  }
  if (verb == "toast" && words.size() == 1 && OneOf(words[0], {"success", "failed", "warning"})) {
    *step = Step{Step::Kind::toast, {}, words[0]};
    return true;
  }
  long long ms = 0;
  if (verb == "disks" && words.size() == 1 && OneOf(words[0], {"hold", "release"})) {
    *step = Step{Step::Kind::disks, {}, words[0]};
    return true;
  }
  if (verb == "disks" && words.size() == 2 && words[0] == "hold" && ReadNumber(words[1], &ms) && ms > 0 &&
      ms <= 30000) {
    *step = Step{Step::Kind::disks, {}, "hold", {}, static_cast<uint32_t>(ms)};
    return true;
  }
  if (verb == "recovery" && words.size() == 1 && OneOf(words[0], {"hold", "release"})) {
    *step = Step{Step::Kind::recovery, {}, words[0]};
    return true;
  }
  if (verb == "show" && words.size() == 1) {
    *step = Step{Step::Kind::show, {}, words[0]};
    return true;
  }
  return ParseHolds(verb, rest, step);
}
VQ_CONTAINER_WARNINGS_ON

}  // namespace

std::optional<std::vector<Step>> ParseScript(const std::string& script, int* bad_line) {
  static const std::set<std::string> kOwn = {"notify",       "post",   "answer", "wait-state", "expect-text",
                                             "expect-focus", "tab-to", "box",    "toast",      "disks",
                                             "recovery",     "show",   "scan",   "recv-place", "size"};
  std::vector<Step> steps;
  std::istringstream in(script);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb.empty() || verb[0] == '#')
      continue;
    if (kOwn.count(verb) != 0) {
      std::string rest;
      std::getline(words, rest);
      rest.erase(0, rest.find_first_not_of(' '));
      Step step;
      if (!ParseOwn(verb, rest, &step)) {
        *bad_line = number;
        return std::nullopt;
      }
      steps.push_back(step);
      continue;
    }
    // The demo's own steps, one line at a time.
    int bad = 0;
    const std::optional<std::vector<zuruva::demo::Step>> demo = zuruva::demo::ParseScript(line, &bad);
    if (!demo || demo->size() != 1) {
      *bad_line = number;
      return std::nullopt;
    }
    steps.push_back(Step{Step::Kind::demo, demo->front()});
  }
  return steps;
}

}  // namespace vq::uidriver
