// The four filter pop-ups of the scan page's top bar: file type,
// modification time, size and advanced. Each opens right below its anchor
// box in the top bar's filter row, hands the chosen setting to
// FilterManager (which tells every view), writes a summary of the applied
// setting into the anchor (joined with ",") and colours the anchor while a
// setting is on.
//
// A pop-up is made on the first click of its anchor and then only moved
// and shown; it hides when it loses the focus, which throws away check-box
// choices not applied with OK (type, advanced). Time and size options apply
// on click. Reset posts WM_FILTER_RESET, so it takes effect when the
// pop-up's window handles it; the type pop-up's applied flags are cleared at
// once, also before any pop-up exists. The object goes with its window.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "zuruva.h"
#include "zuruva/core/weak.h"

// The pop-ups' window classes, layouts (folder "xml/Filter") and the names
// they look up in the layouts and in their anchors.
inline constexpr char16_t kFilterTypeWindowClass[] = u"_DATA_RECOVERRY_FILE_TYPE_WND_CLASS_";
inline constexpr char16_t kFilterTimeWindowClass[] = u"_DATA_RECOVERRY_MODIFY_TIME_WND_CLASS_";
inline constexpr char16_t kFilterSizeWindowClass[] = u"_DATA_RECOVERRY_SIZE_WND_CLASS_";
inline constexpr char16_t kFilterAdvanceWindowClass[] = u"_DATA_RECOVERRY_ADVANCE_WND_CLASS_";

inline constexpr const char16_t* kFilterTypeBoxes[] = {
    u"modify_file_type_image", u"modify_file_type_video", u"modify_file_type_voice",
    u"modify_file_type_doc",   u"modify_file_type_email", u"modify_file_type_database",
    u"modify_file_type_net",   u"modify_file_type_zip",   u"modify_file_type_other",
};
inline constexpr const char16_t* kFilterFileTypeControls[] = {
    u"file_type",
    u"modify_file_type_all",
    u"modify_file_type_image",
    u"modify_file_type_video",
    u"modify_file_type_voice",
    u"modify_file_type_doc",
    u"modify_file_type_email",
    u"modify_file_type_database",
    u"modify_file_type_net",
    u"modify_file_type_zip",
    u"modify_file_type_other",
    u"file_formats",
    u"btn_cancel",
    u"btn_ok",
};
inline constexpr const char16_t* kFilterTimeOptions[] = {
    u"modify_time_all",        u"modify_time_today",       u"modify_time_yesterday",
    u"modify_time_last_seven", u"modify_time_last_thirty", u"modify_time_last_year",
};
inline constexpr const char16_t* kFilterModifyTimeControls[] = {
    u"modify_time_all",         u"modify_time_today",     u"modify_time_yesterday", u"modify_time_last_seven",
    u"modify_time_last_thirty", u"modify_time_last_year", u"modify_time_advance",   u"modify_time_custom",
};
inline constexpr const char16_t* kFilterSizeOptions[] = {
    u"modify_size_all",     u"modify_size_less_mb", u"modify_size_less_bigmb",
    u"modify_size_less_gb", u"modify_size_more_gb",
};
inline constexpr const char16_t* kFilterFileSizeControls[] = {
    u"modify_size_all",     u"modify_size_less_mb", u"modify_size_less_bigmb",
    u"modify_size_less_gb", u"modify_size_more_gb", u"modify_size_advance",
    u"size_custom",
};
inline constexpr const char16_t* kFilterAdvanceControls[] = {
    u"modify_advance_hide_0kb",
    u"modify_advance_hide_system",
    u"btn_cancel",
    u"btn_ok",
};

// WM_FILTER_RESET lives with the main window's messages.
class FilterMenu : public zuruva::tinywin {
 public:
  ~FilterMenu() override;
  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  // The theme last given to the anchor ("" before the first summary).
  const std::u16string& AnchorLook() const { return anchor_look_; }

 protected:
  struct Names {
    const char16_t* window_class;
    const char16_t* layout;
    const char16_t* summary;  // the label in the anchor
    const char16_t* arrow;    // the arrow in the anchor
  };
  FilterMenu(const Names& names, zuruva::IBox* anchor, FilterMenu** slot);

  // Makes the pop-up of `slot` for `anchor` when its window does not exist,
  // then moves it below the anchor and shows it. False without an anchor or
  // when the window cannot be made.
  template <typename Menu>
  static bool ShowMenu(FilterMenu** slot, zuruva::IBox* anchor);
  static void PostReset(FilterMenu* menu);

  virtual void Start() = 0;
  virtual void Restore() {}
  virtual void OnReset() = 0;

  template <typename T>
  T* Find(const char16_t* name) const {
    return dynamic_cast<T*>(FindAny(name));
  }
  zuruva::IControl* FindAny(const char16_t* name) const;
  void BindClick(const char16_t* name, std::function<void()> action);
  void Hide();
  // The applied setting's texts into the anchor, and its look.
  void SetSummary(const std::vector<std::u16string>& texts);

 private:
  void PlaceBelowAnchor();

  // The anchor while its control lives (it belongs to the main window).
  zuruva::IBox* Anchor() const { return anchor_alive_.use_count() != 0 ? anchor_ : nullptr; }
  void SetAnchor(zuruva::IBox* anchor);

  Names names_;
  std::u16string anchor_look_;
  zuruva::IBox* anchor_ = nullptr;
  zuruva::WeakRef anchor_alive_;
  FilterMenu** slot_;
};

class FilterFileTypeMenu final : public FilterMenu {
 public:
  static bool Show(zuruva::IBox* anchor);
  static bool Reset();
  explicit FilterFileTypeMenu(zuruva::IBox* anchor);
  // The nine applied flags, image first.
  static const bool* AppliedFlags();
  // The all box's theme: plain or partly checked.
  const std::u16string& AllBoxLook() const { return all_look_; }

 private:
  void Start() override;
  void Restore() override;
  void OnReset() override;
  void SetAllChecks(bool checked);
  void UpdateAllBox();
  void UpdateSummary();
  void Apply();

  zuruva::ICheckBox* all_ = nullptr;
  zuruva::ICheckBox* boxes_[9] = {};
  std::u16string all_look_;
};

// The time and size pop-ups: options that apply on click and close the
// pop-up; a hidden "custom" option shows an empty box.
class FilterOptionMenu : public FilterMenu {
 protected:
  struct Options {
    std::span<const char16_t* const> names;  // the "all" option first
    std::span<const char16_t* const> text_ids;
    const char16_t* custom_option;
    const char16_t* custom_box;
  };
  FilterOptionMenu(const Names& names, const Options& options, zuruva::IBox* anchor, FilterMenu** slot);
  // Hands the choice over; false when nothing could be handed over.
  virtual bool Apply(int index) = 0;

 private:
  void Start() override;
  void OnReset() override;
  void Choose(int index);

  Options options_;
};

class FilterModifyTimeMenu final : public FilterOptionMenu {
 public:
  static bool Show(zuruva::IBox* anchor);
  static bool Reset();
  explicit FilterModifyTimeMenu(zuruva::IBox* anchor);

 private:
  bool Apply(int index) override;
};

class FilterSizeMenu final : public FilterOptionMenu {
 public:
  static bool Show(zuruva::IBox* anchor);
  static bool Reset();
  explicit FilterSizeMenu(zuruva::IBox* anchor);

 private:
  bool Apply(int index) override;
};

class FilterAdvanceMenu final : public FilterMenu {
 public:
  static bool Show(zuruva::IBox* anchor);
  static bool Reset();
  explicit FilterAdvanceMenu(zuruva::IBox* anchor);

 private:
  void Start() override;
  void Restore() override;
  void OnReset() override;
  void UpdateSummary();

  uint32_t applied_ = 0;
  zuruva::ICheckBox* hide_empty_ = nullptr;
  zuruva::ICheckBox* hide_system_ = nullptr;
};
