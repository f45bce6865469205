#include "zuruva/core/shadow_box.h"

#include "zuruva/core/layout.h"

namespace zuruva {

void ShadowBox::Paint(IRender* render, const Rect& rect) {
  const Rect outer = GetPos();
  const Rect inner = GetContentRect();
  if (rect.left > inner.left && rect.top > inner.top && rect.right < inner.right && rect.bottom < inner.bottom)
    return;  // the content covers it
  if (!GetBkImage().empty())
    ControlBase::Paint(render, intersect(rect, outer));
}

}  // namespace zuruva
