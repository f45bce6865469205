#include "mainapp/foundation/ui_texts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

std::u16string Echo(const char16_t* key) { return u"<" + std::u16string(key) + u">"; }

TEST(UiTexts, EmptyUntilALookupIsSetAndAfterItIsTakenBack) {
  EXPECT_EQ(GetUiText(u"STRID_DEFAULT_VOLUME_LABEL"), u"");
  SetUiTextLookup(&Echo);
  EXPECT_EQ(GetUiText(u"STRID_DEFAULT_VOLUME_LABEL"), u"<STRID_DEFAULT_VOLUME_LABEL>");
  EXPECT_EQ(GetUiText(nullptr), u"");
  SetUiTextLookup(nullptr);
  EXPECT_EQ(GetUiText(u"STRID_DEFAULT_VOLUME_LABEL"), u"");
}

}  // namespace
