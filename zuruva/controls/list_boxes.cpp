#include "zuruva/controls/list_boxes.h"

namespace zuruva {

TileBox::TileBox() { SetLayout(std::make_unique<TileLayout>(this)); }

void TileBox::SetPos(const Rect& rect) {
  if (rect != ControlBase::GetPos() || ControlBase::GetWidth() == kSizeAuto || ControlBase::GetHeight() == kSizeAuto)
    SetEstimatePending(true);
  BoxBase::SetPos(rect);  // NOLINT(bugprone-parent-virtual-call): placed as a plain box
}

}  // namespace zuruva
