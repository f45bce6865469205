// The box that wraps a layered window's root and keeps the shadow margin
// around it: its padding is the margin, its background colour the shadow
// colour's text, its background image the shadow image and its shadow
// round the shadow's corner radii. Painting leaves the content area to the
// root; the margin shows the shadow image, or else a soft ring in the shadow
// colour (0xB4696969 for a colour global.xml does not define) that is fully
// transparent on the outline and rises inward.
#pragma once

#include "zuruva/core/box_base.h"

namespace zuruva {

class ShadowBox final : public BoxBase {
 public:
  void Paint(IRender* render, const Rect& rect) override;
};

}  // namespace zuruva
