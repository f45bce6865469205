// The data behind a virtual list or tile box for tests and tools: it
// answers the list's requests through a sink's handlers, bound by the
// list's name. It makes item controls from layout text (whose label named
// "text" shows "Row N", with striped backgrounds when asked), fills them,
// and keeps what the list asked for.
// UI thread only; it must outlive the list's use of the sink.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zuruva/core/tinywin.h"
#include "zuruva_controls.h"

namespace zuruva::testing {

// An item 44 design pixels high with one label.
inline constexpr const char16_t* kRowItem =
    u"<Item height='44'><Label name='text' valign='center' margin='8,0,0,0' normaltextcolor='tc_black'/></Item>";

class RowSource {
 public:
  RowSource(tinywin& sink, const std::u16string& list_name, int64_t count,
            const std::u16string& item_layout = kRowItem);

  void set_count(int64_t count) { count_ = count; }
  // Background colours (names of "global.xml" colours) that the binds give
  // even and odd rows; none by default.
  void set_stripes(const std::u16string& even, const std::u16string& odd) {
    even_ = even;
    odd_ = odd;
  }
  // Item controls are not made while this is off (the request gets null).
  void set_make_items(bool make) { make_items_ = make; }

  // Every bind in order: the control and the data index.
  struct Bound {
    IControl* item;
    int index;
  };
  const std::vector<Bound>& binds() const { return binds_; }
  // The data indexes of the binds since the last ClearBinds, in order.
  std::vector<int> BoundIndexes() const;
  void ClearBinds() { binds_.clear(); }
  const std::vector<IControl*>& released() const { return released_; }
  int made() const { return made_; }
  // The data index a control was last bound to, -1 for none.
  int IndexOf(IControl* item) const;
  // The text the control shows now, "" for none.
  static std::u16string TextOf(IControl* item);

 private:
  int64_t count_;
  bool make_items_ = true;
  std::u16string item_layout_;
  std::u16string even_;
  std::u16string odd_;
  std::map<IControl*, int> shown_;
  std::vector<Bound> binds_;
  std::vector<IControl*> released_;
  int made_ = 0;
};

}  // namespace zuruva::testing
