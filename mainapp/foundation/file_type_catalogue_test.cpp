#include "mainapp/foundation/file_type_catalogue.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace {

std::string Narrow(std::u16string_view text) { return vq::text::to_utf8(text); }

TEST(FileTypeCatalogue, ExtensionTableCountsByCategory) {
  EXPECT_EQ(ExtensionTableEntryCount(), 627u);
  EXPECT_EQ(ExtensionCategoryMap().size(), 626u);
  struct Case {
    const char16_t* category;
    size_t count;
  };
  const Case cases[] = {{kCategoryPicture, 178}, {kCategoryDocument, 153}, {kCategoryAudio, 107}, {kCategoryVideo, 91},
                        {kCategoryArchive, 41},  {kCategoryDatabase, 26},  {kCategoryMail, 18},   {kCategoryWeb, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.category));
    size_t count = 0;
    for (const auto& [extension, category] : ExtensionCategoryMap()) {
      count += category == c.category;
      EXPECT_EQ(extension, vq::text::widen_ascii(Narrow(extension)));  // ASCII keys
      EXPECT_EQ(extension[0], u'.');
    }
    EXPECT_EQ(count, c.count);
  }
}

TEST(FileTypeCatalogue, CategoryOfExtensions) {
  struct Case {
    const char16_t* extension;
    const char16_t* category;
  };
  const Case cases[] = {
      {u".jpg", kCategoryPicture},  {u".X3F", kCategoryPicture},     {u".HEIC", kCategoryPicture},
      {u".EXE", kCategoryArchive},  {u".MSI", kCategoryArchive},     {u".ISO", kCategoryArchive},
      {u".TXT", kCategoryDocument}, {u".pdf", kCategoryDocument},    {u".PDF/A", kCategoryDocument},
      {u".DVR-MS", kCategoryVideo}, {u".SQLITE", kCategoryDatabase}, {u".mp+", kCategoryAudio},
      {u".eml", kCategoryMail},     {u".Mhtml", kCategoryWeb},       {u".xyz", kCategoryOther},
      {u"", kCategoryOther},        {u"JPG", kCategoryOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.extension));
    EXPECT_EQ(GetFileCategory(c.extension), c.category);
  }
  // The keys themselves are upper case only.
  EXPECT_EQ(ExtensionCategoryMap().count(u".jpg"), 0u);
}

TEST(FileTypeCatalogue, PreviewIconKeys) {
  struct Case {
    const char16_t* extension;
    const char16_t* key;
  };
  const Case cases[] = {
      {u".XLSX", u"xls"},   {u".Docx", u"doc"}, {u".png", u"tupian"},   {u".flac", u"yinpin"},
      {u".MKV", u"shipin"}, {u".zip", u"qita"}, {u".nothing", u"qita"}, {u".ePub", u"epub"},
      {u".PPTX", u"ppt"},   {u".odt", u"qita"}, {u"", u"qita"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.extension));
    EXPECT_EQ(GetPreviewIconKey(c.extension), c.key);
  }
}

TEST(FileTypeCatalogue, StringAndIconTables) {
  EXPECT_EQ(FolderTextStrIdMap().size(), 14u);
  EXPECT_EQ(FileIcon48Map().size(), 15u);
  EXPECT_EQ(FileListIcon20Map().size(), 15u);
  EXPECT_EQ(FileIcon56Map().size(), 15u);
  EXPECT_EQ(CategoryIcon20Map().size(), 11u);
  struct Case {
    const CatalogueMap* map;
    const char16_t* key;
    const char16_t* value;
  };
  const Case cases[] = {
      {&FolderTextStrIdMap(), kCategoryAudio, u"STRID_FILTER_TYPE_VOICE"},
      {&FolderTextStrIdMap(), u"文件路径丢失的", u"STRID_FOLDER_INCOMPLETE"},
      {&FileIcon48Map(), u".XLS", u"theme_icon_excel_48"},
      {&FileIcon48Map(), kCategoryOther, u"theme_icon_unknown_48"},
      {&FileListIcon20Map(), u".DOC", u"theme_icon_list_word_20"},
      {&FileListIcon20Map(), kCategoryFolder, u"theme_icon_list_folder_20"},
      {&FileIcon56Map(), u".EPUB", u"theme_icon_epub_56"},
      {&FileIcon56Map(), kCategoryVideo, u"theme_icon_video_56"},
      {&CategoryIcon20Map(), kCategoryVolume, u"theme_icon_volume_20"},
      {&CategoryIcon20Map(), kCategoryArchive, u"theme_icon_zip_20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    auto it = c.map->find(c.key);
    ASSERT_NE(it, c.map->end());
    EXPECT_EQ(it->second, c.value);
  }
  // A document kind without an image of its own has none in the file icons.
  for (const CatalogueMap* map : {&FileIcon48Map(), &FileListIcon20Map(), &FileIcon56Map()})
    EXPECT_EQ(map->count(u".ODT"), 0u);
  EXPECT_EQ(FolderTextStrIdMap().count(kCategoryFolder), 0u);
}

}  // namespace
