// CApplication: the base of the render-process application. It keeps the
// instance, a switch map built from the raw command-line text
// (ApplicationSwitches) and the skeleton of the run: initialise, hand the
// switches over, run the thread's message loop, uninitialise.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Switches of the form --key, -key or /key, with a value after ":", " " or
// "=" (one pair of enclosing double quotes removed). Keys are case-sensitive;
// the first value of a key stays.
class ApplicationSwitches {
 public:
  void Build(std::u16string_view command_line, int32_t show_command);
  bool Has(std::u16string_view key) const;
  // The value, or empty text.
  std::u16string GetText(std::u16string_view key) const;
  // The value's leading decimal integer (0 without one) when it is not
  // empty, else `default_value`.
  int32_t GetInt(std::u16string_view key, int32_t default_value) const;
  const std::u16string& GetCommandLine() const { return command_line_; }
  int32_t GetShowCommand() const { return show_command_; }

 private:
  std::map<std::u16string, std::u16string, std::less<>> switches_;
  std::u16string command_line_;
  int32_t show_command_ = 0;
};

class CApplication {
 public:
  CApplication(void* instance, std::u16string_view command_line, int32_t show_command);
  virtual ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  virtual bool Initialize() = 0;
  virtual void Uninitialize() = 0;
  // Initialize (its failure gives 0), OnCommandLine, the thread's message
  // loop until WM_QUIT (with a YY::Base runner for the thread when it has
  // none), Uninitialize; the loop's exit code.
  virtual int32_t Run();
  virtual bool IsEnabled() { return true; }
  // A message of the render-process channel; 0: not handled.
  virtual int32_t OnIpcMessage(const std::u16string& name, const std::vector<std::u16string>& parameters);
  virtual void OnCommandLine(const ApplicationSwitches& switches, bool first_time);

  // 1 on the first call of the process, then 2, 3, ...
  static int32_t NextSequenceNumber();

  void* GetInstance() const { return instance_; }
  const ApplicationSwitches& GetSwitches() const { return switches_; }
  int32_t GetProcessType() const { return ptype_; }
  int32_t GetBiw() const { return biw_; }

 private:
  void* instance_;
  ApplicationSwitches switches_;
  int32_t ptype_ = 0;
  int32_t biw_ = 0;
};
