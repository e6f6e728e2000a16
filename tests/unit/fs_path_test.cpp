// Engine path syntax, search paths, GetPath and the mapping to disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "fs/path_syntax.h"
#include "fs/paths.h"
#include "fs_test_support.h"
#include "log/log.h"

using kalde_fs_test::EngineFolderTest;

namespace {

// The TEST cases call the path string functions with literal input and need no engine set-up,
// while the TEST_F cases run on the EngineFolderTest fixture, which points the roots at a
// temporary folder and empties the search path list before and after each test. Functions that
// hand back heap text go through Owned, which copies the text, frees it and turns a null result
// into "<null>", so a refusal and an empty string compare differently. Search path tests read the
// list back through the public getters and compare its whole order. Refusals that the user would
// see are checked through the popup transcript.
std::string Owned(char* text) {
  std::string copy = text ? text : "<null>";
  free(text);
  return copy;
}

}  // namespace

TEST(FsPathSyntax, TargetPrefixCountsOnlyWithinSixteenCharacters) {
  const struct {
    const char* path;
    bool prefixed;
  } cases[] = {{"res://a", true},        {"user://", true},          {"a/b", false},
               {"", false},              {"abcdefghijklmno://x", true} /* "://" at 15 */,
               {"abcdefghijklmnop://x", false} /* at 16 */, {"x:/y", false}};
  for (const auto& c : cases) EXPECT_EQ(KDI_HasTargetPrefix(c.path), c.prefixed) << c.path;
  EXPECT_FALSE(KDI_HasTargetPrefix(nullptr));
  EXPECT_TRUE(KDI_TargetPrefixIs("res://a", "res"));
  // The prefix name is compared as a whole: "resx" begins with "res" but does not match it.
  EXPECT_FALSE(KDI_TargetPrefixIs("resx://a", "res"));
}

// A name passes when it is relative or starts with res, user or http. Any other colon fails, even
// in the last case, where it stands at index 17, beyond the sixteen characters searched for a
// prefix. Two dots fail anywhere, so "a..b" is refused although it has no parent segment.
TEST(FsPathSyntax, ValidityRuleOfOpenFile) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"ui/button.png", true}, {"res://a", true},    {"user://x/y", true}, {"http://h/p", true},
               {"/abs", false},         {"x:y", false},       {"C:/x", false},      {"res://../a", false},
               {"a..b", false},         {"", false},          {"ftp://x", false},   {"abcdefghijklmnopq:x", false}};
  for (const auto& c : cases) EXPECT_EQ(KDI_IsValidEngineName(c.name), c.valid) << c.name;
  EXPECT_FALSE(KDI_IsValidEngineName(nullptr));
}

TEST(FsPathSyntax, NormalisationAndParentSegments) {
  char normalized[64];
  KDI_NormalizePath(normalized, sizeof normalized, "C:\\games\\bin\\..\\data");
  EXPECT_STREQ(normalized, "C:/games/data");
  // Consecutive parent segments each remove one more folder: the first takes c, the second takes
  // b.
  KDI_NormalizePath(normalized, sizeof normalized, "C:/a/b/c/../../d");
  EXPECT_STREQ(normalized, "C:/a/d");

  EXPECT_EQ(Owned(KDI_CollapseParentSegments("fonts/a/../b.ttf")), "fonts/b.ttf");
  EXPECT_EQ(Owned(KDI_CollapseParentSegments("a/b/../../c")), "c");
  // Leading parent segments have no folder before them to cancel, so they are kept.
  EXPECT_EQ(Owned(KDI_CollapseParentSegments("../../c")), "../../c");
  EXPECT_EQ(Owned(KDI_PathDirectory("fonts/a/b.ttf")), "fonts/a");
  EXPECT_EQ(Owned(KDI_PathDirectory("b.ttf")), "");

  char search[600];
  KDI_NormalizeSearchPath(search, sizeof search, "res://data\\sub");
  EXPECT_STREQ(search, "res://data/sub/");
  // The input is 606 characters and the buffer holds 600, yet the result stops at 511, so the
  // limit is the function's own. The closing slash survives the cut and takes the last place,
  // index 510.
  std::string long_path = "res://" + std::string(600, 'x');
  KDI_NormalizeSearchPath(search, sizeof search, long_path.c_str());
  EXPECT_EQ(strlen(search), 511u);
  EXPECT_EQ(search[510], '/');
}

TEST(FsPathSyntax, ArchiveOfAPath) {
  char archive[600];
  const char* member = nullptr;
  ASSERT_TRUE(KDI_SplitPakPath("res://gfx/ui/button.png", archive, sizeof archive, &member));
  EXPECT_STREQ(archive, "res://gfx.pak");
  EXPECT_STREQ(member, "ui/button.png");
  EXPECT_FALSE(KDI_SplitPakPath("res://top.png", archive, sizeof archive, &member));
  EXPECT_FALSE(KDI_SplitPakPath("gfx/a.png", archive, sizeof archive, &member));
  // The archive name would take 6 + 508 + 4 = 518 characters, which fits the 600-byte buffer, so
  // this refusal comes from a lower limit than the buffer size.
  std::string long_folder = "res://" + std::string(508, 'f') + "/a";
  EXPECT_FALSE(KDI_SplitPakPath(long_folder.c_str(), archive, sizeof archive, &member));
}

class FsSearchPaths : public EngineFolderTest {
 protected:
  std::vector<std::string> List() {
    std::vector<std::string> list;
    // The count bounds the index because the getter returns null outside the list, and a
    // std::string must not be built from null.
    for (int32_t i = 0; i < KD_GetSearchPathCount(); ++i) list.push_back(KD_GetSearchPath(i));
    return list;
  }
};

TEST_F(FsSearchPaths, AddNormalisesAndOrdersByPriority) {
  EXPECT_EQ(KD_AddSearchPath("res://data", 0), 1);
  EXPECT_EQ(List(), (std::vector<std::string>{"res://data/"}));
  KD_AddSearchPath("res://data\\sub", 0);
  // Priority 1 puts a path in front of those already listed, while priority 0 appends it.
  KD_AddSearchPath("res://b", 1);
  EXPECT_EQ(List(), (std::vector<std::string>{"res://b/", "res://data/", "res://data/sub/"}));
  // A duplicate replaces the old entry at its new place.
  EXPECT_EQ(KD_AddSearchPath("res://data/sub/", 1), 3);
  EXPECT_EQ(List(), (std::vector<std::string>{"res://data/sub/", "res://b/", "res://data/"}));
  KD_RemoveSearchPath("res://b");
  KD_RemoveSearchPath("res://never");
  KD_RemoveSearchPath("");
  KD_RemoveSearchPath(nullptr);
  EXPECT_EQ(List(), (std::vector<std::string>{"res://data/sub/", "res://data/"}));
  EXPECT_EQ(KD_GetSearchPath(-1), nullptr);
  EXPECT_EQ(KD_GetSearchPath(2), nullptr);
}

TEST_F(FsSearchPaths, PathWithoutPrefixIsRefusedWithAPopup) {
  KD_AddSearchPath("res://a", 0);
  // The refused path must appear in the popup as the caller wrote it, with its backslash.
  KD_AddSearchPath("data\\x", 1);
  EXPECT_EQ(List(), (std::vector<std::string>{"res://a/"}));
  auto popups = Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_NE(popups[0].find("kd->AddSearchPath ('data\\x'): path name needs to include file system target prefix"),
            std::string::npos)
      << popups[0];
}

TEST_F(FsSearchPaths, GetPathRingAndCallerBuffer) {
  EXPECT_STREQ(KD_GetPath(KD_TARGET_SHARED_USER_DATA, "logs/kalde-%.4d.log", 12), "user://logs/kalde-0012.log");
  EXPECT_STREQ(KD_GetPath(KD_TARGET_USER_DATA, "a"), "user://a");
  EXPECT_STREQ(KD_GetPath(KD_TARGET_DOCUMENTS, "a"), "user://a");
  // The empty text goes in through "%s", which leaves the bare prefix as the result.
  EXPECT_STREQ(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), "res://");
  EXPECT_STREQ(KD_GetPath(KD_TARGET_DESKTOP, "d"), "res://d");
  // Sixteen results stay valid at once.
  const char* results[16];
  for (int i = 0; i < 16; ++i) results[i] = KD_GetPath(KD_TARGET_PROGRAM, "%d", i);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(std::string(results[i]), "res://" + std::to_string(i));
  // Ring entries hold 259 characters.
  EXPECT_EQ(strlen(KD_GetPath(KD_TARGET_PROGRAM, "%s", std::string(400, 'x').c_str())), 259u);

  char buffer[12];
  EXPECT_EQ(KD_GetPathEx(buffer, sizeof buffer, KD_TARGET_SHARED_USER_DATA, "save%d.dat", 1), buffer);
  EXPECT_STREQ(buffer, "user://save");
  EXPECT_TRUE(Popups().empty());
}

TEST_F(FsSearchPaths, GetPathFromAWorkerWarnsOnceTheFrameShowsIt) {
  std::string result;
  // The fixture records the test's own thread as the main thread, so this call counts as foreign.
  // The join must come before result is read, as the worker writes it.
  std::thread worker([&] { result = KD_GetPath(KD_TARGET_PROGRAM, "x"); });
  worker.join();
  EXPECT_EQ(result, "res://x");  // the call still works
  EXPECT_TRUE(Popups().empty());  // queued: only the main thread shows dialogs
  KDI_ShowPendingPopups();
  auto popups = Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_NE(popups[0].find("Unsafe call to KALDE interface method GetPath"), std::string::npos) << popups[0];
}

TEST_F(FsSearchPaths, EngineAndDiskPathsMapThroughTheRoots) {
  std::string res_root = KDI_GetRoot(KD_ROOT_PROGRAM);
  std::string user_root = KDI_GetRoot(KD_ROOT_SHARED_USER_DATA);
  EXPECT_EQ(res_root.find('\\'), std::string::npos);
  EXPECT_EQ(Owned(KDI_ToDiskPath("res://a/b.png")), res_root + "/a/b.png");
  EXPECT_EQ(Owned(KDI_ToDiskPath("user://logs/x.log")), user_root + "/logs/x.log");
  // http:// names live in the download cache, never in a folder "http" beside the game.
  EXPECT_EQ(Owned(KDI_ToDiskPath("http://example/a.png")), "<null>");
  EXPECT_EQ(Owned(KDI_ToDiskPath("ftp://x")), "<null>");
  EXPECT_EQ(Owned(KDI_ToDiskPath("relative/x")), "<null>");

  EXPECT_EQ(Owned(KDI_ToEnginePath((user_root + "/logs/").c_str())), "user://logs/");
  EXPECT_EQ(Owned(KDI_ToEnginePath((res_root + "/gfx/a.png").c_str())), "res://gfx/a.png");
  EXPECT_EQ(Owned(KDI_ToEnginePath((std::string(KDI_GetRoot(KD_ROOT_USER_DATA)) + "/x").c_str())), "user://x");
  EXPECT_EQ(Owned(KDI_ToEnginePath("Z:/elsewhere/x")), "<null>");
}

TEST_F(FsSearchPaths, FindInSearchPathsFindsOrPlacesAFile) {
  WriteRes("b/font.xml", "x");
  // The folder a exists but is empty: the first lookup has to pass over it to reach b, and the
  // later one can create its probe file there.
  ASSERT_TRUE(CreateDirectoryA(folder_.PathOf("res/a").c_str(), nullptr));
  KD_AddSearchPath("res://a/", 0);
  KD_AddSearchPath("res://b/", 0);
  const char* found = KDI_FindInSearchPaths("font.xml", true);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "res://b/font.xml");
  EXPECT_EQ(KDI_FindInSearchPaths("new.xml", true), nullptr);
  // Where it could be written: the first search path whose folder takes a new file.
  const char* writable = KDI_FindInSearchPaths("new.xml", false);
  ASSERT_NE(writable, nullptr);
  EXPECT_STREQ(writable, "res://a/new.xml");
  EXPECT_FALSE(folder_.Exists("res/a/new.xml"));  // the probe file is deleted again
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}

TEST_F(FsSearchPaths, SwitchingRootsMovesUserPaths) {
  std::string moved = folder_.PathOf("moved");
  KDI_SwitchSharedUserDataPath(moved.c_str());
  std::string expected = moved;
  // Roots are reported with forward slashes, so the expected text is converted before comparing.
  for (char& c : expected)
    if (c == '\\') c = '/';
  EXPECT_EQ(Owned(KDI_ToDiskPath("user://x")), expected + "/x");
  g_core.logging = 0;
  snprintf(g_core.developer_folder, sizeof g_core.developer_folder, "%s", "Dev");
  EXPECT_EQ(KDI_SwitchProgramBasePath("../escape"), 0);
  EXPECT_EQ(Owned(KDI_ToDiskPath("user://x")), expected + "/x");  // refused: unchanged
  KDI_SwitchProgramBasePath("Other");
  std::string root = KDI_GetRoot(KD_ROOT_SHARED_USER_DATA);
  // "/Dev/Other" is 10 characters long. A root shorter than that would make the subtraction wrap
  // and substr throw.
  EXPECT_EQ(root.substr(root.size() - 10), "/Dev/Other");
  // The fixture sets the roots anew for each test but does not reset these two folder names, so
  // they are cleared here to keep them out of later tests.
  g_core.developer_folder[0] = '\0';
  g_core.program_folder[0] = '\0';
}
