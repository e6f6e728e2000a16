// Directory services: creating folders (and who may use them), deleting files, listing files.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "fs/directories.h"
#include "fs/pak_format.h"
#include "fs/user_area_security.h"
#include "fs_test_support.h"

using kalde_fs_test::EngineFolderTest;

namespace {

class FsDirectories : public EngineFolderTest {
 protected:
  std::vector<std::string> Find(const char* folder, const char* wildcard, bool recurse = false,
                                bool* result = nullptr) {
    FileList list{};
    bool found = KD_FindFiles(&list, folder, wildcard, recurse ? 1 : 0);
    if (result) *result = found;
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.count; ++i) names.push_back(list.names[i]);
    KD_FreeFileList(&list);
    EXPECT_EQ(list.count, 0);
    return names;
  }
};

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The access mask the descriptor grants to a well-known identity (SDDL alias); false when it
// has no allowing entry for it.
bool GrantedTo(PSECURITY_DESCRIPTOR descriptor, const char* alias, ACCESS_MASK* mask, BYTE* flags) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return false;
  PSID sid = nullptr;
  ConvertStringSidToSidA(alias, &sid);
  bool found = false;
  for (DWORD i = 0; sid && i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if (EqualSid(&ace->SidStart, sid)) {
      *mask = ace->Mask;
      *flags = header->AceFlags;
      found = true;
    }
  }
  LocalFree(sid);
  return found;
}

}  // namespace

TEST_F(FsDirectories, CreateDirectoryMakesEveryMissingLevel) {
  EXPECT_FALSE(KD_CreateDirectory("user://a/b/sub"));  // always false
  EXPECT_TRUE(IsDirectory(folder_.PathOf("user/a/b/sub")));
  EXPECT_FALSE(KD_CreateDirectory("res://levels/1"));
  EXPECT_TRUE(IsDirectory(folder_.PathOf("res/levels/1")));
}

// Ordinary local users may use folders under user:// (modify rights, inherited by what is created
// inside) but not change their permissions or owner, and Everyone gets no entry. Wine keeps no
// access lists on files, so the descriptor handed to the system is what is checked.
TEST_F(FsDirectories, UserFoldersGiveLocalUsersModifyRightsOnly) {
  KD_CreateDirectory("user://shared/saves");
  EXPECT_TRUE(IsDirectory(folder_.PathOf("user/shared/saves")));
  PSECURITY_DESCRIPTOR descriptor = KDI_CreateUserAreaSecurityDescriptor();
  ASSERT_NE(descriptor, nullptr);
  ACCESS_MASK users = 0, other = 0;
  BYTE flags = 0;
  ASSERT_TRUE(GrantedTo(descriptor, "BU", &users, &flags)) << "no entry for local users";
  const ACCESS_MASK modify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
  EXPECT_EQ(users, modify);
  EXPECT_EQ(users & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL), 0u);
  EXPECT_EQ(flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE), OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_FALSE(GrantedTo(descriptor, "WD", &other, &flags));
  EXPECT_TRUE(GrantedTo(descriptor, "SY", &other, &flags));
  LocalFree(descriptor);
}

// Directory services take the same names as OpenFile: nothing climbs out of its root.
TEST_F(FsDirectories, PathsOutsideTheRootsAreRefused) {
  ASSERT_TRUE(folder_.WriteFile("outside.txt", "keep"));
  EXPECT_FALSE(KD_DeleteFile("user://../outside.txt"));
  EXPECT_FALSE(KD_DeleteFile("res://x/../../outside.txt"));
  EXPECT_TRUE(folder_.Exists("outside.txt"));
  KD_CreateDirectory("user://../escaped");
  KD_CreateDirectory("relative/dir");
  KD_CreateDirectory("ftp://x/y");
  EXPECT_FALSE(folder_.Exists("escaped"));
  EXPECT_FALSE(folder_.Exists("user/relative"));
  auto popups = Popups();
  ASSERT_GE(popups.size(), 2u);
  EXPECT_NE(popups[0].find("kd->DeleteFile: Illegal path 'user://../outside.txt'"), std::string::npos) << popups[0];
}

TEST_F(FsDirectories, DeleteFileReportsWhetherItDeleted) {
  ASSERT_TRUE(folder_.WriteFile("user/old.sav", "x"));
  EXPECT_TRUE(KD_DeleteFile("user://old.sav"));
  EXPECT_FALSE(folder_.Exists("user/old.sav"));
  EXPECT_FALSE(KD_DeleteFile("user://old.sav"));
  EXPECT_FALSE(KD_DeleteFile("old.sav"));
}

// Per search path: its archive's entries in directory order, then the disk matches.
TEST_F(FsDirectories, FindFilesListsArchiveThenDisk) {
  std::string problem;
  std::vector<uint8_t> x = {'x'};
  ASSERT_TRUE(KDI_WritePakFile(folder_.PathOf("res/data.pak").c_str(),
                               {{"sfx/a.ogg", x},
                                {"sfx/deep/b.ogg", x},
                                {"sfx/c.wav", x},
                                {"sfxextra/d.ogg", x},
                                {"music/e.ogg", x}},
                               &problem))
      << problem;
  WriteRes("data/sfx/f.ogg", "x");
  WriteRes("data/sfx/g.txt", "x");
  WriteRes("more/sfx/h.ogg", "x");
  KD_AddSearchPath("res://data/", 0);
  KD_AddSearchPath("res://", 0);  // no folder after the prefix: skipped
  KD_AddSearchPath("res://more/", 0);
  EXPECT_EQ(Find("sfx/", "*.ogg"),
            (std::vector<std::string>{"sfx/a.ogg", "sfx/deep/b.ogg", "sfx/f.ogg", "sfx/h.ogg"}));
  EXPECT_EQ(Find("music", "*.ogg"), (std::vector<std::string>{"music/e.ogg"}));
  bool result = true;
  EXPECT_TRUE(Find("nothing", "*.ogg", false, &result).empty());
  EXPECT_FALSE(result);
  EXPECT_TRUE(Popups().empty());
}

// A search path below an archive's folder sees only its own part of the archive.
TEST_F(FsDirectories, FindFilesUnderADeeperSearchPath) {
  std::string problem;
  std::vector<uint8_t> x = {'x'};
  ASSERT_TRUE(KDI_WritePakFile(folder_.PathOf("res/data.pak").c_str(),
                               {{"sfx/a.ogg", x}, {"hd/sfx/b.ogg", x}}, &problem));
  KD_AddSearchPath("res://data/hd/", 0);
  EXPECT_EQ(Find("sfx", "*.ogg"), (std::vector<std::string>{"sfx/b.ogg"}));
  EXPECT_EQ(kalde_fs_test::ReadEngineFile("sfx/b.ogg"), "x");
}

// A list filled again gives up its earlier names; records the host never filled are not freed.
TEST_F(FsDirectories, FindFilesIntoAFilledListFreesItsNamesFirst) {
  WriteRes("data/sfx/a.ogg", "x");
  WriteRes("data/music/b.ogg", "x");
  KD_AddSearchPath("res://data/", 0);
  const int32_t before = KDI_FileListsHandedOut();
  FileList list{};
  ASSERT_TRUE(KD_FindFiles(&list, "sfx", "*.ogg", 0));
  FileList stale = list;
  ASSERT_TRUE(KD_FindFiles(&list, "music", "*.ogg", 0));
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list.names[0], "music/b.ogg");
  EXPECT_EQ(KDI_FileListsHandedOut(), before + 1);
  KD_FreeFileList(&stale);  // already freed by the second find: left alone
  EXPECT_EQ(stale.count, 0);
  EXPECT_FALSE(KD_FindFiles(&list, "nothing", "*.ogg", 0));  // finding nothing empties it too
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(KDI_FileListsHandedOut(), before);

  FileList garbage{reinterpret_cast<char**>(0x5A5A5A50), 7};  // an uninitialised record
  ASSERT_TRUE(KD_FindFiles(&garbage, "sfx", "*.ogg", 0));
  EXPECT_STREQ(garbage.names[0], "sfx/a.ogg");
  KD_FreeFileList(&garbage);
  EXPECT_EQ(KDI_FileListsHandedOut(), before);
}

TEST_F(FsDirectories, FindFilesRefusalsExplainThemselves) {
  bool result = true;
  EXPECT_TRUE(Find("sfx", "a*.ogg", false, &result).empty());
  EXPECT_FALSE(result);
  EXPECT_TRUE(Find("user://saves", "*.sav", false, &result).empty());
  EXPECT_TRUE(Find("res://sfx", "*.ogg", true, &result).empty());
  EXPECT_TRUE(Find("../..", "*.ogg", false, &result).empty());
  EXPECT_TRUE(Find("sfx", "*./../*", false, &result).empty());
  EXPECT_FALSE(KD_FindFiles(nullptr, "sfx", "*.ogg", 0));
  auto popups = Popups();
  ASSERT_EQ(popups.size(), 4u);
  EXPECT_NE(popups[0].find("FindFiles wildcard 'a*.ogg' is not implemented yet"), std::string::npos) << popups[0];
  EXPECT_NE(popups[1].find("'user://' not permitted. Returning 0 files."), std::string::npos) << popups[1];
  EXPECT_NE(popups[2].find("FindFiles subdir recursing is not implemented yet"), std::string::npos) << popups[2];
  EXPECT_NE(popups[3].find("FindFiles with prefixes is not implemented yet."), std::string::npos) << popups[3];
}
