#include "zuruva/testing/row_source.h"

#include "platform/text/utf.h"
#include "zuruva/core/events.h"

namespace zuruva::testing {

RowSource::RowSource(tinywin& sink, const std::u16string& list_name, int64_t count, const std::u16string& item_layout)
    : count_(count), item_layout_(item_layout) {
  sink.Bind(list_name, NOTIFY_VIRTUAL_GET_COUNT, [this](_Msg* m) { *reinterpret_cast<int64_t*>(m->lparam) = count_; });
  sink.Bind(list_name, NOTIFY_VIRTUAL_CREATE_ITEM, [this](_Msg* m) {
    if (!make_items_)
      return;
    *reinterpret_cast<IControl**>(m->lparam) = LoadXml(item_layout_.c_str());
    ++made_;
  });
  sink.Bind(list_name, NOTIFY_VIRTUAL_BIND_ITEM, [this](_Msg* m) {
    auto* item = reinterpret_cast<IControl*>(m->wparam);
    const int index = static_cast<int>(m->lparam);
    binds_.push_back(Bound{item, index});
    shown_[item] = index;
    if (!even_.empty())
      item->SetBkColor((index % 2 == 0 ? even_ : odd_).c_str());
    if (auto* box = dynamic_cast<IBox*>(item); box != nullptr) {
      if (ILabel* text = box->FindLabel(u"text"))
        text->SetText((u"Row " + vq::text::from_utf8(std::to_string(index))).c_str());
    }
  });
  sink.Bind(list_name, NOTIFY_VIRTUAL_RELEASE_ITEM, [this](_Msg* m) {
    auto* item = reinterpret_cast<IControl*>(m->lparam);
    released_.push_back(item);
    shown_.erase(item);
  });
}

std::vector<int> RowSource::BoundIndexes() const {
  std::vector<int> indexes;
  for (const Bound& b : binds_)
    indexes.push_back(b.index);
  return indexes;
}

int RowSource::IndexOf(IControl* item) const {
  const auto it = shown_.find(item);
  return it == shown_.end() ? -1 : it->second;
}

std::u16string RowSource::TextOf(IControl* item) {
  auto* box = dynamic_cast<IBox*>(item);
  ILabel* text = box != nullptr ? box->FindLabel(u"text") : nullptr;
  return text != nullptr ? text->GetText() : u"";
}

}  // namespace zuruva::testing
