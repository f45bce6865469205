// The view object's interface as the previewer sees it through the loaded
// library; previews that never reach the converter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "officeviewer/office_test_support.h"
#include "platform/window/window.h"

namespace vq::office::testing {
namespace {

using ViewPluginTest = OfficeTest;

TEST_F(ViewPluginTest, AnswersItsOwnInterfaceAndCountsItsObjects) {
  IViewPlugin* view = plugin_->create();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(plugin_->can_unload_now(), S_FALSE);
  struct Case {
    const char* name;
    Guid iid;
    HRESULT result;
  };
  const Case cases[] = {
      {"the view interface", kIidViewPlugin, S_OK},
      {"IUnknown", kIidUnknown, S_OK},
      {"anything else", Guid{0x0000000C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->table->QueryInterface(view, &c.iid, &out), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(out, view);
      EXPECT_EQ(view->table->Release(view), 1u) << "the answer carried a reference";
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  EXPECT_EQ(view->table->AddRef(view), 2u);
  EXPECT_EQ(view->table->Release(view), 1u);
  EXPECT_EQ(plugin_->can_unload_now(), S_FALSE);
  EXPECT_EQ(view->table->Release(view), 0u);
  EXPECT_EQ(plugin_->can_unload_now(), S_OK);
}

TEST_F(ViewPluginTest, ListsItsExtensionsOnlyIntoABufferThatHoldsThemAll) {
  IViewPlugin* view = new_view();
  struct Case {
    const char* name;
    int32_t capacity;
    bool null_buffer;
    HRESULT result;
  };
  const Case cases[] = {
      {"null buffer", 40, true, E_INVALIDARG},
      {"no capacity", 0, false, E_INVALIDARG},
      {"negative", -5, false, E_INVALIDARG},
      {"ten characters", 10, false, E_NOT_SUFFICIENT_BUFFER},
      {"one short", 32, false, E_NOT_SUFFICIENT_BUFFER},
      {"exactly", 33, false, S_OK},
      {"roomy", 64, false, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly the capacity, so that AddressSanitizer sees a write past it.
    const size_t size = c.capacity > 0 ? static_cast<size_t>(c.capacity) : 1;
    std::unique_ptr<char16_t[]> buffer(new char16_t[size]);
    std::fill_n(buffer.get(), size, u'#');
    EXPECT_EQ(view->table->GetSupportedExtensions(view, c.null_buffer ? nullptr : buffer.get(), c.capacity), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(std::u16string(buffer.get()), u".docx;.pptx;.xlsx;.doc;.ppt;.xls");
    } else {
      EXPECT_EQ(std::u16string(buffer.get(), size), std::u16string(size, u'#')) << "nothing written";
    }
  }
}

TEST_F(ViewPluginTest, NullArgumentsAreRefusedExceptWhereTheyChangeNothing) {
  IViewPlugin* view = plugin_->create();
  views_.push_back(view);
  const ViewRect rect{0, 0, 100, 100};
  EXPECT_EQ(view->table->SetExtension(view, nullptr), E_INVALIDARG);
  EXPECT_EQ(view->table->SetFilePath(view, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(view->table->SetStream(view, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(view->table->SetRect(view, nullptr), E_INVALIDARG);
  EXPECT_EQ(view->table->SetParent(view, previewer_->view_window(), nullptr), S_OK);
  EXPECT_EQ(view->table->SetParent(view, 0, &rect), S_OK);
  // Neither call set a parent, so there is nothing to show in.
  EXPECT_EQ(view->table->SetExtension(view, u".docx"), S_OK);
  EXPECT_EQ(view->table->SetFilePath(view, u"/nonexistent.docx", 0), S_OK);
  EXPECT_EQ(view->table->Show(view), S_FALSE);
}

TEST_F(ViewPluginTest, ShowNeedsParentExtensionAndDocument) {
  struct Case {
    const char* name;
    bool parent;
    const char16_t* extension;
    const char16_t* path;
    bool stream;
  };
  const Case cases[] = {
      {"no parent", false, u".docx", u"/x.docx", false},
      {"no extension", true, nullptr, u"/x.docx", false},
      {"an empty extension", true, u"", u"/x.docx", false},
      {"no document", true, u".docx", nullptr, false},
  };
  MemoryStream stream("bytes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IViewPlugin* view = plugin_->create();
    views_.push_back(view);
    const ViewRect rect{0, 0, 100, 100};
    if (c.parent)
      view->table->SetParent(view, previewer_->view_window(), &rect);
    if (c.extension)
      view->table->SetExtension(view, c.extension);
    if (c.path)
      view->table->SetFilePath(view, c.path, 0);
    if (c.stream)
      view->table->SetStream(view, stream.stream(), 0);
    EXPECT_EQ(view->table->Show(view), S_FALSE);
  }
  EXPECT_TRUE(previewer_->wait_for_notifications(0, std::chrono::milliseconds(0)));
  EXPECT_TRUE(notifications().empty());
}

// Previews that fail before any converter runs: nothing is shown, one final
// notification says so, and nothing is left behind.
TEST_F(ViewPluginTest, DocumentsThatCannotBePreviewedEndWithOneFailure) {
  set_machine_setting(u"documentLimitMiB", 1u);
  set_machine_setting(u"converterPath", std::string("/nonexistent/soffice"));
  struct Case {
    const char* name;
    std::string path;  // empty: the stream
    std::u16string extension;
    std::string bytes;
    std::optional<uint64_t> claimed_size;
    bool failing_reads = false;
  };
  const std::string docx = read_file(office_fixture("heading.docx"));
  const Case cases[] = {
      {"an extension without a handler", office_fixture("heading.docx"), u".txt", "", std::nullopt},
      {"a path that does not exist", home_ / "missing.docx", u".docx", "", std::nullopt},
      {"a folder as the path", home_.path(), u".docx", "", std::nullopt},
      {"a stream whose size is above the limit", "", u".docx", docx, uint64_t{2} << 20},
      {"a stream holding more than the limit", "", u".docx", std::string((1u << 20) + 1, 'x'), 100},
      {"a stream that cannot be read", "", u".docx", docx, std::nullopt, true},
      {"a converter that does not exist", office_fixture("heading.docx"), u".docx", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    if (c.claimed_size)
      stream.claim_size(*c.claimed_size);
    if (c.failing_reads)
      stream.fail_reads_from(0);
    const size_t before = notifications().size();
    if (c.path.empty())
      show_stream(stream, c.extension);
    else
      show_path(c.path, c.extension);
    ASSERT_TRUE(wait_for_notifications(before + 1));
    EXPECT_EQ(notifications().back().token, kToken & 0xFFFFFFFF);
    EXPECT_EQ(notifications().back().result, 1);
    close_all_views();
    EXPECT_EQ(notifications().size(), before + 1) << "no other notification";
    EXPECT_EQ(stream.references(), 1u) << "the plug-in let go of the stream";
    EXPECT_TRUE(temporary_entries().empty());
  }
}

}  // namespace
}  // namespace vq::office::testing
