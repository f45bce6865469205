// The folder pickers' model on a temporary folder tree: which entries are
// folders, their order, the dot-folder rule, the bounds, new folders and
// renames that never replace anything.
#include "mainapp/windows/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;

class FolderTreeModel : public ::testing::Test {
 protected:
  void MakeFolders(std::initializer_list<const char*> names) {
    for (const char* name : names)
      fs::create_directories(root_ + "/" + name);
  }
  void MakeFile(const char* name) { std::ofstream(root_ + "/" + name) << "x"; }
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& path : ListSubfolders(folder))
      names.push_back(path.substr(folder.size() + 1));
    return names;
  }

  vq::platform::ScopedTempFolder temp_;
  std::string root_ = temp_.path();
};

TEST_F(FolderTreeModel, SubfoldersAreFoldersAndLinksToThemInLogicalOrder) {
  MakeFolders({"file10", "file2", "Beta", "alpha", ".cache", "target"});
  MakeFile("notes.txt");
  MakeFile("zz.dat");
  fs::create_directory_symlink(root_ + "/target", root_ + "/link to folder");
  fs::create_symlink(root_ + "/notes.txt", root_ + "/link to file");
  fs::create_symlink(root_ + "/missing", root_ + "/dangling");
  EXPECT_EQ(Names(root_),
            (std::vector<std::string>{".cache", "alpha", "Beta", "file2", "file10", "link to folder", "target"}));
  EXPECT_EQ(ListSubfolders(root_ + "/")[0], root_ + "/.cache") << "one separator whatever the folder ends with";
  EXPECT_TRUE(ListSubfolders(root_ + "/missing").empty());
  EXPECT_TRUE(ListSubfolders("").empty());
  EXPECT_TRUE(ListSubfolders(root_ + "/notes.txt").empty());
  EXPECT_EQ(ListSubfolders(root_, 2).size(), 2u) << "bounded";
}

TEST_F(FolderTreeModel, OnlyAFolderThatIsNotADotFolderCountsAsASubfolder) {
  MakeFolders({"empty", "files", "dots/.hidden", "mixed/.git", "mixed/src", "linked"});
  MakeFile("files/a.txt");
  fs::create_directory_symlink(root_ + "/empty", root_ + "/linked/to empty");
  struct Case {
    const char* folder;
    bool none;
  } cases[] = {{"empty", true},   {"files", true},   {"dots", true},       {"mixed", false},
               {"linked", false}, {"missing", true}, {"files/a.txt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(HasNoSubfolders(root_ + "/" + c.folder), c.none);
  }
  EXPECT_TRUE(HasNoSubfolders(""));
  EXPECT_EQ(ListSubfolders(root_ + "/dots").size(), 1u) << "yet the dot-folder is listed";
}

TEST_F(FolderTreeModel, NewFoldersTakeTheFirstFreeNameAndNeverReuseOne) {
  EXPECT_EQ(MakeNewFolder(root_, u"New Folder"), root_ + "/New Folder");
  MakeFile("New Folder (2)");
  EXPECT_EQ(MakeNewFolder(root_, u"New Folder"), root_ + "/New Folder (3)") << "a file takes the name too";
  EXPECT_EQ(MakeNewFolder(root_ + "/", u"Новая папка"), root_ + "/Новая папка");
  EXPECT_EQ(MakeNewFolder(root_ + "/missing", u"New Folder"), "");
  EXPECT_EQ(MakeNewFolder(root_, u"a/b"), "");
  EXPECT_EQ(MakeNewFolder("", u"New Folder"), "");
}

TEST_F(FolderTreeModel, ARenameStaysInTheParentAndReplacesNothing) {
  MakeFolders({"old", "taken", "empty"});
  MakeFile("old/keep.txt");
  struct Case {
    std::u16string name;
    bool renamed;
  };
  const Case cases[] = {
      {u"a/b", false},   {u"..", false},    {u".", false},    {u"", false},         {std::u16string(u"x\0y", 3), false},
      {u"taken", false}, {u"empty", false}, {u"../x", false}, {u"Grüße 日本", true}};
  for (const Case& c : cases) {
    const std::u16string& name = c.name;
    SCOPED_TRACE(vq::text::to_utf8(name));
    const std::string folder = fs::exists(root_ + "/old") ? root_ + "/old" : root_ + "/Grüße 日本";
    const std::string renamed = RenameFolder(folder + "/", name);
    EXPECT_EQ(!renamed.empty(), c.renamed);
    if (c.renamed) {
      EXPECT_EQ(renamed, root_ + "/" + vq::text::to_utf8(name));
    }
  }
  EXPECT_TRUE(fs::exists(root_ + "/Grüße 日本/keep.txt"));
  EXPECT_TRUE(fs::is_empty(root_ + "/taken") && fs::is_empty(root_ + "/empty")) << "nothing moved into them";
  EXPECT_EQ(RenameFolder(root_ + "/gone", u"x"), "");
  EXPECT_EQ(RenameFolder("/", u"x"), "");
}

TEST_F(FolderTreeModel, NamesAndSpace) {
  EXPECT_EQ(FolderDisplayName("/home/ann/Photos/"), u"Photos");
  EXPECT_EQ(FolderDisplayName("/home/ann/Фото"), u"Фото");
  EXPECT_EQ(FolderDisplayName("/"), u"/");
  EXPECT_GT(AvailableBytes(root_), 0u);
  EXPECT_EQ(AvailableBytes(root_ + "/missing"), 0u);
}

}  // namespace
