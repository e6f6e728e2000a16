// File handles: name and mode checks, the resolution order of relative names, disk files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fs/directories.h"
#include "core/kd_table.h"
#include "fs/pak_format.h"
#include "log/log.h"
#include "fs_test_support.h"

using kalde_fs_test::EngineFolderTest;
using kalde_fs_test::ReadEngineFile;

namespace {

class FsFiles : public EngineFolderTest {
 protected:
  // The archive lands under res/, where the engine looks for it. A failing ASSERT here leaves only
  // this helper; the calling test runs on.
  void WritePak(const std::string& relative, const std::string& member, const std::string& content) {
    std::string problem;
    ASSERT_TRUE(KDI_WritePakFile(folder_.PathOf("res/" + relative).c_str(),
                                 {{member, std::vector<uint8_t>(content.begin(), content.end())}}, &problem))
        << problem;
  }
};

}  // namespace

// With search paths res://data/ and res://, gfx/a.png is looked for as: the member of data.pak,
// the loose file under data, the member of gfx.pak, the loose file under gfx.
TEST_F(FsFiles, RelativeNamesResolveSearchPathFirstArchiveBeforeLooseFile) {
  ASSERT_TRUE(CreateDirectoryA(folder_.PathOf("res/data").c_str(), nullptr));
  // Each source holds a text naming itself, so the content that comes back tells which one
  // answered.
  WritePak("data.pak", "gfx/a.png", "data.pak");
  WriteRes("data/gfx/a.png", "data loose");
  WritePak("gfx.pak", "a.png", "gfx.pak");
  WriteRes("gfx/a.png", "gfx loose");
  KD_AddSearchPath("res://data/", 0);
  KD_AddSearchPath("res://", 0);
  const char* winners[] = {"res/data.pak", "res/data/gfx/a.png", "res/gfx.pak", "res/gfx/a.png"};
  const char* expected[] = {"data.pak", "data loose", "gfx.pak", "gfx loose"};
  // Each round reads the name and then deletes the source that won, which uncovers the next one.
  // Step 0 gets "data.pak" and removes that archive, so step 1 must get "data loose".
  for (int step = 0; step < 4; ++step) {
    EXPECT_EQ(ReadEngineFile("gfx/a.png"), expected[step]) << step;
    KDI_PakOpener()->CloseAll();  // releases the archives so the winner can be removed
    ASSERT_TRUE(DeleteFileA(folder_.PathOf(winners[step]).c_str())) << winners[step];
  }
  EXPECT_EQ(ReadEngineFile("gfx/a.png"), "<missing>");
}

TEST_F(FsFiles, ModesAndTheirMapping) {
  WriteRes("t.txt", "text");
  KD_AddSearchPath("res://", 0);
  EXPECT_EQ(ReadEngineFile("t.txt"), "text");  // "r" for a relative name
  EXPECT_EQ(KD_OpenFile("t.txt", "w"), nullptr);  // relative names are only read
  EXPECT_EQ(KD_OpenFile("t.txt", "a"), nullptr);
  // Refusing to write a relative name is silent, unlike the illegal names and modes tested below,
  // which each raise a popup.
  EXPECT_TRUE(Popups().empty());

  FileHandle* file = KD_OpenFile("user://save.dat", "w");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->name, "user://save.dat");
  // The result counts bytes, not items: 2 x 3 = 6.
  EXPECT_EQ(KD_WriteFile("abcdef", 2, 3, file), 6);
  KD_CloseFile(file);
  file = KD_OpenFile("user://save.dat", "a");
  ASSERT_NE(file, nullptr);
  // A handle opened for appending already reports the 6 bytes written before.
  EXPECT_EQ(file->size, 6);
  EXPECT_EQ(KD_WriteFileBytes("gh", 2, file), 2);
  KD_FlushFile(file);
  KD_CloseFile(file);
  // 6 + 2 = 8 bytes: "a" went on behind the old content. The next line reads the disk directly, so
  // the engine's own reader is not the only witness.
  EXPECT_EQ(ReadEngineFile("user://save.dat"), "abcdefgh");
  EXPECT_EQ(folder_.ReadFile("user/save.dat"), "abcdefgh");

  file = KD_OpenFile("user://save.dat", "rb");
  ASSERT_NE(file, nullptr);
  // Two back from the end of 8 bytes is position 6, where 'g' and 'h' remain. The read after them
  // gives 0.
  EXPECT_TRUE(KD_SeekFile(file, -2, KD_SEEK_END));
  EXPECT_EQ(KD_TellFile(file), 6);
  EXPECT_EQ(KD_ReadFileChar(file), 'g');
  EXPECT_EQ(KD_ReadFileChar(file), 'h');
  EXPECT_EQ(KD_ReadFileChar(file), 0);
  KD_CloseFile(file);
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}

TEST_F(FsFiles, IllegalNamesAndModesArePopupsAndNothingOpens) {
  // The file exists, so a refused mode below cannot be mistaken for a missing file.
  WriteRes("t.txt", "text");
  // Two dots are refused wherever they stand, even inside a plain name such as a..b.
  const char* names[] = {"/abs", "x:y", "res://../t.txt", "a..b", ""};
  for (const char* name : names) EXPECT_EQ(KD_OpenFile(name, "r"), nullptr) << name;
  // A null name is refused without a popup: eight opens fail in this test, yet seven popups are
  // counted.
  EXPECT_EQ(KD_OpenFile(nullptr, "r"), nullptr);
  EXPECT_EQ(KD_OpenFile("res://t.txt", "r+"), nullptr);
  EXPECT_EQ(KD_OpenFile("res://t.txt", nullptr), nullptr);
  auto popups = Popups();
  ASSERT_EQ(popups.size(), 7u);  // five names, then "r+" and the missing mode
  // A null mode appears in the message as an empty one.
  EXPECT_NE(popups[6].find("kd->OpenFile: Illegal mode '' while opening file 'res://t.txt'"), std::string::npos)
      << popups[6];
  EXPECT_NE(popups[0].find("kd->OpenFile: Illegal file name '/abs'."), std::string::npos) << popups[0];
  EXPECT_NE(popups[1].find("kd->OpenFile: Illegal file name 'x:y'."), std::string::npos) << popups[1];
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}

TEST_F(FsFiles, CounterAndClosingEdgeCases) {
  WriteRes("t.txt", "text");
  // The same file may be open twice for reading, and each handle counts for itself.
  FileHandle* first = KD_OpenFile("res://t.txt", "r");
  FileHandle* second = KD_OpenFile("res://t.txt", "r");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(KDI_OpenFileCount(), 2);
  EXPECT_EQ(KD_CloseFile(first), 0);
  EXPECT_EQ(KD_CloseFile(nullptr), 0);  // ignored, not counted
  EXPECT_EQ(KDI_OpenFileCount(), 1);
  KD_CloseFile(second);
  EXPECT_EQ(KDI_OpenFileCount(), 0);
  // Operations on a missing handle do nothing.
  char byte;
  EXPECT_EQ(KD_ReadFileBytes(&byte, 1, nullptr), 0);
  EXPECT_EQ(KD_ReadFileChar(nullptr), 0);
  EXPECT_FALSE(KD_SeekFile(nullptr, 0, 0));
  // 0x10000 x 0x10000 is 2^32, which does not fit in 32 bits, and the buffer holds one byte. The
  // missing handle has to end the call before size or buffer matter.
  EXPECT_EQ(KD_ReadFile(&byte, 0x10000, 0x10000, nullptr), 0);
}

// A folder named "http" beside the game never answers for http:// names.
TEST_F(FsFiles, HttpNamesAreNotServedFromARelativeFolder) {
  ASSERT_TRUE(folder_.WriteFile("http/example/a.txt", "local"));
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  // From here on the relative path http/example/a.txt leads to the file just written, so an opener
  // that took the prefix for a folder name would find it.
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.Path().c_str()));
  FileHandle* file = KD_OpenFile("http://example/a.txt", "r");
  FileHandle* written = KD_OpenFile("http://example/b.txt", "w");
  bool deleted = KD_DeleteFile("http://example/a.txt");
  // The current directory belongs to the whole process. It is put back before the results are
  // judged, so that later tests do not start in this folder.
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(written, nullptr);
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(folder_.Exists("http/example/a.txt"));
  EXPECT_FALSE(folder_.Exists("http/example/b.txt"));
  if (file) KD_CloseFile(file);
  if (written) KD_CloseFile(written);
}

// Writing into res:// through the kd table works (the engine saves generated fonts there) and, in
// developer mode, every such open is named in the log; reading and user:// writes are not.
TEST_F(FsFiles, ProgramWritesIntoResourcesAreNamedInDeveloperMode) {
  KDI_BuildEngineInterface();
  KDI_LogRelease();
  g_core.console = 1;
  KDI_StartLog();
  WriteRes("prog.xml", "<data/>");
  for (bool developer : {true, false}) {
    g_core.developer_mode = developer;
    for (const char* name : {"res://prog.xml", "res://notes.txt", "user://save.dat"})
      for (const char* mode : {"w", "a", "r"})
        if (FileHandle* file = g_kd_table.OpenFile(name, mode)) KD_CloseFile(file);
  }
  g_core.developer_mode = 0;
  std::vector<std::string> warnings;
  // The texts are copied into strings because the log is released before they are compared.
  for (int32_t i = 0; i < KDI_LogLineCount(); ++i)
    if (KDI_LogLineAt(i)->level == KD_LOG_WARNING) warnings.push_back(KDI_LogLineAt(i)->text);
  KDI_LogRelease();
  g_core.console = 0;
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "OpenFile('res://prog.xml', \"w\") writes into the game's own files (res://): what the game "
                          "shipped with is changed. Write to user:// instead.\n",
                          "OpenFile('res://prog.xml', \"a\") writes into the game's own files (res://): what the game "
                          "shipped with is changed. Write to user:// instead.\n",
                          "OpenFile('res://notes.txt', \"w\") writes into the game's own files (res://): what the "
                          "game shipped with is changed. Write to user:// instead.\n",
                          "OpenFile('res://notes.txt', \"a\") writes into the game's own files (res://): what the "
                          "game shipped with is changed. Write to user:// instead.\n"}));
  // The file began as "<data/>" and nothing was written through the handles, so its being empty
  // shows that "w" really opened and cut it.
  EXPECT_EQ(folder_.ReadFile("res/prog.xml"), "") << "the write itself still happens";
}
