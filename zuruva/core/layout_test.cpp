#include "zuruva/core/layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zuruva/core/box_base.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva {
namespace {

using Attributes = std::vector<std::pair<std::u16string, std::u16string>>;

// A box with a layout of type L and children made from attribute lists.
template <typename L>
struct Scene {
  BoxBase box;
  L* layout = nullptr;
  std::vector<ControlBase*> children;

  explicit Scene(const std::vector<Attributes>& kids, const Attributes& box_attributes = {}) {
    auto owned = std::make_unique<L>(&box);
    layout = owned.get();
    box.SetLayout(std::move(owned));
    for (const auto& [name, value] : box_attributes)
      box.SetAttribute(name, value.c_str());
    for (const Attributes& attributes : kids) {
      auto* child = new ControlBase();
      for (const auto& [name, value] : attributes)
        child->SetAttribute(name, value.c_str());
      box.Add(child);
      children.push_back(child);
    }
  }
  Size Arrange(const Rect& rect) { return layout->Arrange(box.children(), rect); }
  Rect Pos(size_t i) const { return children[i]->GetPos(); }
};

TEST(VLayoutTest, TheWorkedExampleSharesTheRestAmongStretchChildren) {
  Scene<VLayout> s({{{u"height", u"50"}, {u"margin", u"0,5,0,0"}},
                    {},
                    {},
                    {{u"float", u"1"}, {u"width", u"20"}, {u"height", u"20"}, {u"halign", u"right"}}},
                   {{u"childmargin", u"10"}});
  EXPECT_EQ(s.Arrange(Rect{0, 0, 100, 300}), (Size{100, 300}));
  EXPECT_EQ(s.Pos(0), (Rect{0, 5, 100, 55}));
  EXPECT_EQ(s.Pos(1), (Rect{0, 65, 100, 178})) << "the first stretch child takes the odd pixel";
  EXPECT_EQ(s.Pos(2), (Rect{0, 188, 100, 300}));
  EXPECT_EQ(s.Pos(3), (Rect{80, 0, 100, 20})) << "a float child is placed by its own size and alignment";
}

TEST(VLayoutTest, StretchAndLimits) {
  struct Case {
    const char* name;
    int height;
    std::vector<Attributes> kids;
    std::vector<Rect> expected;
  } cases[] = {
      {"301 pixels for two stretch children", 301, {{}, {}}, {Rect{0, 0, 100, 151}, Rect{0, 151, 100, 301}}},
      {"a minimum above the share pushes the rest down",
       100,
       {{{u"minheight", u"80"}}, {}, {{u"height", u"30"}}},
       {Rect{0, 0, 100, 80}, Rect{0, 80, 100, 115}, Rect{0, 115, 100, 145}}},
      {"a centred stretch child is as wide as the space less its margins",
       40,
       {{{u"halign", u"center"}, {u"margin", u"5,0,7,0"}}},
       {Rect{5, 0, 93, 40}}},
      {"alignment of a narrow child",
       40,
       {{{u"width", u"20"}, {u"height", u"10"}, {u"halign", u"center"}},
        {{u"width", u"20"}, {u"height", u"10"}, {u"halign", u"right"}}},
       {Rect{40, 0, 60, 10}, Rect{80, 10, 100, 20}}},
      {"centring an odd leftover rounds down: (100 - 21) / 2 = 39",
       40,
       {{{u"width", u"21"}, {u"height", u"10"}, {u"halign", u"center"}}},
       {Rect{39, 0, 60, 10}}},
      {"a maximum of auto does not limit", 40, {{{u"height", u"50"}, {u"maxheight", u"auto"}}}, {Rect{0, 0, 100, 50}}},
      {"a maximum limits a stretch child", 40, {{{u"maxheight", u"15"}}}, {Rect{0, 0, 100, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene<VLayout> s(c.kids);
    s.Arrange(Rect{0, 0, 100, c.height});
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(s.Pos(i), c.expected[i]) << "child " << i;
  }
}

TEST(VLayoutTest, AFloatChildNeitherTakesRoomNorAGap) {
  Scene<VLayout> s({{{u"height", u"10"}}, {{u"float", u"1"}, {u"height", u"10"}}, {{u"height", u"10"}}},
                   {{u"childmargin", u"4"}});
  EXPECT_EQ(s.Arrange(Rect{0, 0, 50, 100}), (Size{50, 24}));
  EXPECT_EQ(s.Pos(2), (Rect{0, 14, 50, 24}));
}

TEST(VLayoutTest, EstimatesAddChildrenMarginsGapsAndPadding) {
  Scene<VLayout> empty({}, {{u"padding", u"1,2,3,4"}});
  EXPECT_EQ(empty.Arrange(Rect{0, 0, 50, 50}), (Size{0, 0}));
  EXPECT_EQ(empty.layout->EstimateSize(empty.box.children(), Size{50, 50}), (Size{4, 6}))
      << "an empty box estimates its padding";
  Scene<VLayout> s({{{u"width", u"30"}, {u"height", u"10"}, {u"margin", u"2,3,4,5"}},
                    {{u"width", u"10"}, {u"height", u"20"}},
                    {{u"float", u"1"}, {u"width", u"99"}, {u"height", u"99"}}},
                   {{u"childmargin", u"6"}, {u"padding", u"1,1,1,1"}});
  EXPECT_EQ(s.layout->EstimateSize(s.box.children(), Size{500, 500}), (Size{2 + 30 + 4 + 2, 3 + 10 + 5 + 6 + 20 + 2}));
}

TEST(HLayoutTest, RunsLeftToRightWithTheAxesExchanged) {
  Scene<HLayout> s({{{u"width", u"50"}, {u"margin", u"5,0,0,0"}},
                    {},
                    {},
                    {{u"height", u"10"}, {u"width", u"30"}, {u"valign", u"center"}}},
                   {{u"childmargin", u"10"}});
  EXPECT_EQ(s.Arrange(Rect{0, 0, 300, 40}), (Size{300, 40}));
  EXPECT_EQ(s.Pos(0), (Rect{5, 0, 55, 40}));
  EXPECT_EQ(s.Pos(1), (Rect{65, 0, 158, 40})) << "(300 - 85 - 30) / 2 = 92, and 1 left over";
  EXPECT_EQ(s.Pos(2), (Rect{168, 0, 260, 40}));
  EXPECT_EQ(s.Pos(3), (Rect{270, 15, 300, 25})) << "centred across";
  EXPECT_EQ(s.layout->EstimateSize(s.box.children(), Size{300, 40}), (Size{55 + 30 + 30 - 1 - 1, 10}))
      << "stretch children count their -1";
}

TEST(TileLayoutTest, TheWorkedExampleCentresTilesInTheirCells) {
  const Attributes tile{{u"width", u"250"}, {u"height", u"100"}};
  Scene<TileLayout> s({tile, tile, tile, tile}, {{u"itemsize", u"260,110"}, {u"childmargin", u"10"}});
  EXPECT_EQ(s.Arrange(Rect{0, 0, 530, 1000}), (Size{530, 210}));
  EXPECT_EQ(s.layout->GetColumns(), 2);
  EXPECT_EQ(s.Pos(0), (Rect{7, 0, 257, 100}));
  EXPECT_EQ(s.Pos(1), (Rect{272, 0, 522, 100}));
  EXPECT_EQ(s.Pos(2), (Rect{7, 110, 257, 210}));
  EXPECT_EQ(s.layout->EstimateSize(s.box.children(), Size{530, 1000}).cy, 210)
      << "rows of the first child's height with gaps";
}

TEST(TileLayoutTest, ColumnsFollowTheWidthUnlessFixed) {
  struct Case {
    const char* name;
    int width;
    const char16_t* columns;
    int expected;
  } cases[] = {
      {"530 wide", 530, nullptr, 2}, {"520 wide", 520, nullptr, 2},       {"519 wide", 519, nullptr, 1},
      {"fixed at 3", 200, u"3", 3},  {"0 changes nothing", 530, u"0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes attributes{{u"itemsize", u"260,110"}};
    if (c.columns != nullptr)
      attributes.emplace_back(u"columns", c.columns);
    Scene<TileLayout> s({{{u"width", u"10"}, {u"height", u"10"}}}, attributes);
    s.Arrange(Rect{0, 0, c.width, 100});
    EXPECT_EQ(s.layout->GetColumns(), c.expected);
  }
  const Attributes tile{{u"width", u"10"}, {u"height", u"10"}};
  Scene<TileLayout> no_item(std::vector<Attributes>{tile, tile});
  EXPECT_EQ(no_item.Arrange(Rect{0, 0, 100, 100}), (Size{100, 20})) << "no item width: one column";
}

TEST(LayoutTest, ThePlainLayoutStacksChildrenByTheirAlignment) {
  Scene<Layout> s({{{u"width", u"20"}, {u"height", u"10"}, {u"halign", u"right"}, {u"valign", u"bottom"}},
                   {{u"margin", u"1,2,3,4"}},
                   {{u"visible", u"0"}}},
                  {{u"padding", u"5,5,5,5"}});
  s.box.SetPos(Rect{0, 0, 100, 50});
  EXPECT_EQ(s.Pos(0), (Rect{75, 35, 95, 45}));
  EXPECT_EQ(s.Pos(1), (Rect{6, 7, 92, 41}));
  EXPECT_EQ(s.Pos(2), (Rect{})) << "an invisible child is not placed";
}

TEST(LayoutTest, HugeSizesAndManyChildrenStayWithinBounds) {
  testing::SkinErrors errors;
  const Attributes huge{
      {u"height", u"2147483647"}, {u"margin", u"2147483647,-2147483647,99999999,99999999"}, {u"minwidth", u"99999999"}};
  std::vector<Attributes> kids(3000, huge);
  kids.push_back({});
  Scene<VLayout> v(kids, {{u"childmargin", u"2147483647"}, {u"padding", u"99999999,0,0,0"}});
  v.box.SetPos(Rect{0, 0, 100, 100});
  for (ControlBase* child : v.children) {
    EXPECT_LE(std::abs(int64_t{child->GetPos().top}), kMaxCoordinate);
    EXPECT_LE(child->GetPos().left, child->GetPos().right);
  }
  Scene<HLayout> h(kids);
  h.box.SetPos(Rect{0, 0, 100, 100});
  Scene<TileLayout> t(kids, {{u"itemsize", u"1,99999999"}, {u"childmargin", u"99999999"}});
  t.box.SetPos(Rect{0, 0, 100, 100});
  EXPECT_LE(t.Pos(2999).bottom, kMaxCoordinate);
  EXPECT_FALSE(errors.lines().empty());
}

}  // namespace
}  // namespace zuruva
