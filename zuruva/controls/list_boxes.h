// The plain list boxes: ListBox (its layout comes from the tag: "ListBox"
// stacks its items, "VListBox" and "HListBox" run them down or across,
// "TileListBox" tiles them) and TileBox, which tiles its items and takes
// its height from its tile estimate; it shows no bars of its own and is
// scrolled by a scrollable box around it. UI thread only.
#pragma once

#include "zuruva/controls/list_templates.h"

namespace zuruva {

class ListBox final : public ListBoxT<ListBox, IListBox, ListBoxBase> {};

class TileBox final : public ListBoxT<TileBox, ITileBox, ListBoxBase> {
 public:
  TileBox();
  // Arranges the tiles as a plain box does, measuring again when the rect
  // changed or a size is automatic.
  void SetPos(const Rect& rect) override;
};

}  // namespace zuruva
