// The box that wraps a layered window's root and keeps the shadow margin
// around it: its padding is the margin, its background colour the shadow
// colour's text, its background image the shadow image and its shadow
// round the shadow's corner radii. Painting leaves the content area to the
// root; with a shadow image the margin shows the image.
#pragma once

#include "zuruva/core/box_base.h"

namespace zuruva {

class ShadowBox final : public BoxBase {
 public:
  void Paint(IRender* render, const Rect& rect) override;
};

}  // namespace zuruva
