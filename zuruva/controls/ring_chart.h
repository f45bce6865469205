// RingChartTemplate<X> turns a label (X is a LabelTemplateTemplate over a
// ControlT or BoxT) into a ring chart of keyed values (ring_chart_model.h):
// a press on an arc selects its item, or clears the selection when it is
// the selected one, and sends "select" (40) with the new selection in
// lparam; the item under the resting mouse picks the tooltip (the hot
// tooltip over the selected item, the control's own over another, none off
// the ring). With "Interactable" 0 the chart drops every event, bubbling
// included. Only the chart's own attributes are read, the label's are not.
// The ring takes the place of the state images. UI thread only.
#pragma once

#include <string>
#include <type_traits>

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/label_template.h"
#include "zuruva/controls/ring_chart_model.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/window.h"

namespace zuruva {

template <typename X>
class RingChartTemplate : public X {
 public:
  RingChartTemplate() { this->AttachMouseHover(MakeWeakCallback<int(_Msg2*)>(&RingChartTemplate::OnMouseHover, this)); }

  bool SetAttribute(std::u16string_view name, const char16_t* value) override {
    if (value == nullptr)
      return false;
    RingChartModel& m = model_;
    if (name == u"Interactable")
      m.interactable = ReadIntValue(name, value) != 0;
    else if (name == u"startangle")
      m.SetStartAngle(ReadIntValue(name, value));
    else if (name == u"ringwidth")
      m.ring_width = ReadIntValue(name, value);
    else if (name == u"hotringwidth")
      m.hot_ring_width = ReadIntValue(name, value);
    else if (name == u"colorlist")
      m.AddColors(value);
    else if (name == u"clockwise")
      m.clockwise = ReadIntValue(name, value) != 0;
    else if (name == u"hottooltiptext")
      m.hot_tooltip_text = value;
    else if (name == u"hottooltiptextid")
      m.hot_tooltip_text_id = value;
    // Past the label: none of its attributes are the chart's.
    else if constexpr (std::is_base_of_v<BoxBase, X>)
      return BoxBase::SetAttribute(name, value);  // NOLINT(bugprone-parent-virtual-call)
    else
      return ControlBase::SetAttribute(name, value);  // NOLINT(bugprone-parent-virtual-call)
    return true;
  }

  virtual void SetItem(int id, int64_t value) {
    if (id == -1)
      return;
    model_.SetItem(id, value);
    this->Self().Redraw(false);
  }
  virtual void RemoveItem(int id) { model_.RemoveItem(id); }
  virtual void SetHotToolTipText(const char16_t* text) {
    if (text != nullptr)
      model_.hot_tooltip_text = text;
  }
  virtual void SetHotToolTipTextId(const char16_t* id) {
    if (id != nullptr)
      model_.hot_tooltip_text_id = id;
  }
  virtual void SelectItem(int id, bool notify) {
    const int selected = model_.Select(id);
    if (Window* window = this->GetWindow(); notify && window != nullptr) {
      const WeakRef alive = this->GetWeakRef();
      window->SendNotify(&this->Self(), EVENT_SELECT, 0, selected);
      if (alive.expired())
        return;
    }
    this->Self().Redraw(false);
  }

  // The item under a client point, by the arcs of the last paint.
  int HitTest(Point client) {
    const Point o = this->Self().GetScrollOffset();
    return model_.HitTest(this->Self().GetPos(), static_cast<float>(client.x + o.x),
                          static_cast<float>(client.y + o.y));
  }

  bool OnButtonDown(_Msg2* msg) override {
    if (!X::OnButtonDown(msg))
      return false;
    if (const int id = HitTest(Point{msg->x, msg->y}); id != -1)
      SelectItem(id, true);
    return true;
  }

  const char16_t* GetToolTip() const override {
    static std::u16string buffer;  // shared by the class
    const RingChartModel& m = model_;
    if (m.hover < 0)
      buffer.clear();
    else if (m.hover != m.selected)
      buffer = X::GetToolTip();
    else if (!m.hot_tooltip_text.empty())
      buffer = m.hot_tooltip_text;
    else
      buffer = GetLangText(m.hot_tooltip_text_id.c_str());
    return buffer.c_str();
  }

  void HandleEvent(_Msg2* msg) override {
    if (model_.interactable)
      X::HandleEvent(msg);
  }

  void PaintStateImages(IRender* render) override {
    CairoContext cr = render->GetDC()->Begin();
    if (!cr)
      return;
    const Point org = render->GetWindowOrg();
    model_.Paint(cr.get(), offset(this->Self().GetPos(), -org.x, -org.y));
  }

  const RingChartModel& model() const { return model_; }

 private:
  int OnMouseHover(_Msg2* msg) {
    const int id = HitTest(Point{msg->x, msg->y});
    if (id != model_.hover) {
      model_.hover = id;
      this->Self().Redraw(false);
    }
    return 1;
  }

  RingChartModel model_;
};

// Closes the layer with the chart operations of the public interface.
template <typename X>
class RingChartTemplateTemplate : public RingChartTemplate<X> {
 public:
  virtual void Reserved() {}
};

class RingChart final
    : public RingChartTemplateTemplate<LabelTemplateTemplate<ControlT<RingChart, IRingChart, ControlBase>>> {};

class RingChartBox final
    : public RingChartTemplateTemplate<LabelTemplateTemplate<BoxT<RingChartBox, IRingChartBox, BoxBase>>> {};

}  // namespace zuruva
