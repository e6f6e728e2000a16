// Pak archives: the project's writer, the directory reader against hostile archives, members.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fs/directories.h"
#include "fs/pak_format.h"
#include "fs_test_support.h"

using kalde_fs_test::EngineFolderTest;
using kalde_fs_test::ReadEngineFile;

namespace {

// The tests build pak archives with the project's writer, damage chosen bytes and check that
// damage is refused while intact members are served exactly. The FsPakFormat tests work in memory,
// handing images to KDI_ReadPakDirectory through callbacks; the FsPakMembers tests write them
// under res/ and open members by name. The patches rely on the layout: 8 bytes of magic, the
// directory's offset at byte 8, the archive's size at byte 12, and a directory that begins with
// its entry count. The pak opener remembers archives, so a changed one is seen only after
// CloseAll.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> BuildImage(const std::vector<PakInput>& members) {
  std::vector<uint8_t> image;
  std::string problem;
  EXPECT_TRUE(KDI_BuildPakImage(members, &image, &problem)) << problem;
  return image;
}

// Stores the low byte first, so 0x01020304 becomes 04 03 02 01. It overwrites in place; the four
// bytes must already exist.
void PutInt32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetInt32(const std::vector<uint8_t>& image, size_t at) {
  // Only the top byte needs the cast: a byte is widened to int, and 0x80 or more shifted by 24
  // would not fit in one.
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

// Borrows the image, which must outlive the read. The position never passes the image's size, and
// the read callback's subtraction depends on that.
struct MemoryContext {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

bool ReadDirectory(const std::vector<uint8_t>& image, PakDirectory* directory, std::string* problem) {
  MemoryContext context{&image, 0};
  // The callbacks capture nothing; their state travels through the void pointer to the local
  // context, so the source is usable only during this call.
  PakSource source{&context,
                   [](void* c, void* buffer, int32_t length) -> int32_t {
                     auto& m = *static_cast<MemoryContext*>(c);
                     size_t left = m.bytes->size() - m.position;
                     // Gives a short count at the end instead of failing: with 10 bytes left and
                     // 16 asked for, 10 are copied.
                     size_t n = std::min(left, static_cast<size_t>(length));
                     memcpy(buffer, m.bytes->data() + m.position, n);
                     m.position += n;
                     return static_cast<int32_t>(n);
                   },
                   [](void* c, int32_t position) {
                     auto& m = *static_cast<MemoryContext*>(c);
                     // A position equal to the size is accepted, as at the end of a file; the next
                     // read then returns 0.
                     if (position < 0 || static_cast<size_t>(position) > m.bytes->size()) return false;
                     m.position = static_cast<size_t>(position);
                     return true;
                   },
                   static_cast<int64_t>(image.size())};
  return KDI_ReadPakDirectory(source, directory, problem);
}

// A small valid archive: one member "a.txt" with 5 bytes; the directory is at the end.
std::vector<uint8_t> SmallArchive() { return BuildImage({{"a.txt", Bytes("hello")}}); }

}  // namespace

TEST(FsPakFormat, WriterAndReaderAgree) {
  // Covers mixed letter case, nested folders and a member without any bytes.
  std::vector<PakInput> members = {{"Ui/Button.PNG", Bytes("button")}, {"sfx/deep/boom.ogg", Bytes("boom")},
                                   {"empty.bin", {}}};
  std::vector<uint8_t> image = BuildImage(members);
  // The magic contains zero bytes, so a string comparison would stop after "PAK".
  ASSERT_EQ(memcmp(image.data(), "PAK\0V11\0", 8), 0);
  EXPECT_EQ(GetInt32(image, 12), image.size());
  PakDirectory directory;
  std::string problem;
  ASSERT_TRUE(ReadDirectory(image, &directory, &problem)) << problem;
  ASSERT_EQ(directory.entries.size(), 3u);
  for (size_t i = 0; i < members.size(); ++i) {
    const PakEntry& entry = directory.entries[i];
    EXPECT_EQ(entry.name, members[i].name);
    // This must hold before the bytes are compared, because the comparison takes its length from
    // the input and not from the entry. Offsets count from the start of the archive.
    ASSERT_EQ(static_cast<size_t>(entry.size), members[i].data.size());
    EXPECT_TRUE(std::equal(members[i].data.begin(), members[i].data.end(), image.begin() + entry.offset));
  }
}

TEST(FsPakFormat, WriterRefusesNamesTheReaderCouldNotServe) {
  // The last pair differs only in letter case. Lookups ignore case, so one of the two could never
  // be reached by name.
  const std::vector<std::vector<PakInput>> refused = {
      {{"", Bytes("x")}},
      {{"a\\b.txt", Bytes("x")}},
      {{"/abs.txt", Bytes("x")}},
      {{"../up.txt", Bytes("x")}},
      {{std::string(512, 'n'), Bytes("x")}},
      {{"Same.txt", Bytes("x")}, {"same.TXT", Bytes("y")}},
  };
  for (const auto& members : refused) {
    std::vector<uint8_t> image;
    std::string problem;
    EXPECT_FALSE(KDI_BuildPakImage(members, &image, &problem)) << members[0].name.substr(0, 20);
    EXPECT_FALSE(problem.empty());
  }
  std::vector<uint8_t> image;
  // 511 characters is the longest name accepted, against 512 refused above. The problem text is
  // optional and may be null.
  EXPECT_TRUE(KDI_BuildPakImage({{std::string(511, 'n'), Bytes("x")}}, &image, nullptr));
}

// Every way the untrusted directory can lie is a damaged archive, never a crash or a read
// outside the file.
TEST(FsPakFormat, HostileDirectoriesAreDamagedArchives) {
  const std::vector<uint8_t> valid = SmallArchive();
  // The header says where the directory starts, so the patches need no fixed number that would
  // change with the member's length.
  const uint32_t directory = GetInt32(valid, 8);
  const size_t entry = directory + 4;            // first entry: "a.txt\0" then four words
  // "a.txt" and its zero take 6 bytes, so the offset word is at entry + 6 and the size word 4
  // bytes later, at entry + 10.
  const size_t entry_offset = entry + 6, entry_size = entry + 10;
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> patch;
  } cases[] = {
      {"bad magic", [](std::vector<uint8_t>& b) { b[4] = 'X'; }},
      {"size one byte too large", [](std::vector<uint8_t>& b) { PutInt32(b, 12, GetInt32(b, 12) + 1); }},
      {"size one byte too small", [](std::vector<uint8_t>& b) { PutInt32(b, 12, GetInt32(b, 12) - 1); }},
      {"truncated directory",
       [](std::vector<uint8_t>& b) {
         // The entry has 6 + 16 = 22 bytes and loses its last 6. Writing the new length into the
         // header keeps the size check satisfied, so it is the cut entry that has to be noticed.
         b.resize(b.size() - 6);
         PutInt32(b, 12, static_cast<uint32_t>(b.size()));
       }},
      {"huge count", [directory](std::vector<uint8_t>& b) { PutInt32(b, directory, 0x7FFFFFFF); }},
      {"negative count", [directory](std::vector<uint8_t>& b) { PutInt32(b, directory, 0xFFFFFFFF); }},
      {"directory offset past the end", [](std::vector<uint8_t>& b) { PutInt32(b, 8, static_cast<uint32_t>(b.size())); }},
      {"directory offset inside the header", [](std::vector<uint8_t>& b) { PutInt32(b, 8, 4); }},
      {"member past the end", [entry_size](std::vector<uint8_t>& b) { PutInt32(b, entry_size, 1000); }},
      {"member offset past the end", [entry_offset](std::vector<uint8_t>& b) { PutInt32(b, entry_offset, 0x7FFFFFF0); }},
      {"negative member offset", [entry_offset](std::vector<uint8_t>& b) { PutInt32(b, entry_offset, 0xFFFFFFFC); }},
      {"600-byte name",
       [directory](std::vector<uint8_t>& b) {
         // Made by hand, since the writer refuses names this long.
         std::vector<uint8_t> name(600, 'n');
         name.push_back(0);
         // Keeps everything up to and including the count, which still promises one entry.
         b.resize(directory + 4);
         b.insert(b.end(), name.begin(), name.end());
         // Four zero words complete the entry, so the directory does not simply run out after the
         // name.
         for (int i = 0; i < 4; ++i) b.insert(b.end(), {0, 0, 0, 0});
         PutInt32(b, 12, static_cast<uint32_t>(b.size()));
       }},
      {"name without its end",
       [directory](std::vector<uint8_t>& b) {
         b.resize(directory + 4);
         // No zero follows the three letters, so the search for the name's end has to stop where
         // the archive does.
         b.insert(b.end(), {'a', 'b', 'c'});
         PutInt32(b, 12, static_cast<uint32_t>(b.size()));
       }},
      {"shorter than a header", [](std::vector<uint8_t>& b) { b.resize(10); }},
  };
  for (const auto& c : cases) {
    // Every case starts from a fresh copy, so damage does not add up from one to the next.
    std::vector<uint8_t> image = valid;
    c.patch(image);
    PakDirectory read;
    std::string problem;
    EXPECT_FALSE(ReadDirectory(image, &read, &problem)) << c.what;
    // A refusal must also give its reason, not just fail.
    EXPECT_FALSE(problem.empty()) << c.what;
  }
}

class FsPakMembers : public EngineFolderTest {
 protected:
  void WritePak(const std::string& relative, const std::vector<uint8_t>& image) {
    // Building the string from a range keeps the zero bytes inside the archive; a C string would
    // end at the first one.
    ASSERT_TRUE(folder_.WriteFile("res/" + relative, std::string(image.begin(), image.end())));
  }
};

TEST_F(FsPakMembers, NestedFoldersAndLetterCase) {
  WritePak("gfx.pak", BuildImage({{"ui/Button.png", Bytes("button")}, {"ui/deep/x/y.txt", Bytes("deep")}}));
  EXPECT_EQ(ReadEngineFile("res://gfx/ui/Button.png"), "button");
  EXPECT_EQ(ReadEngineFile("res://gfx/UI/BUTTON.PNG"), "button");
  EXPECT_EQ(ReadEngineFile("res://gfx/ui/deep/x/y.txt"), "deep");
  EXPECT_EQ(ReadEngineFile("res://gfx/ui/none.png"), "<missing>");
  FileHandle* file = KD_OpenFile("res://gfx/ui/button.png", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->name, "ui/Button.png");
  EXPECT_EQ(file->size, 6);
  KD_CloseFile(file);
  EXPECT_EQ(KDI_OpenFileCount(), 1);  // the archive stays open until the openers close
  KDI_CloseFileOpeners();
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}

TEST_F(FsPakMembers, ReadsAndSeeksStayInsideTheMember) {
  // Two members side by side: reading the first must never run into the second.
  WritePak("data.pak", BuildImage({{"first.bin", Bytes("0123456789")}, {"second.bin", Bytes("SECOND")}}));
  FileHandle* file = KD_OpenFile("res://data/first.bin", "rb");
  ASSERT_NE(file, nullptr);
  char buffer[32] = {};
  // 32 bytes are asked for and the member has 10, so the read stops there although "SECOND" is in
  // the same file. The zeroed buffer ends the text for the next check.
  EXPECT_EQ(KD_ReadFileBytes(buffer, 32, file), 10);
  EXPECT_STREQ(buffer, "0123456789");
  EXPECT_EQ(KD_ReadFileChar(file), 0);  // end of the member
  // 10 - 4 = 6, and reading '6' there moves the position on to 7.
  EXPECT_TRUE(KD_SeekFile(file, -4, KD_SEEK_END));
  EXPECT_EQ(KD_TellFile(file), 6);
  EXPECT_EQ(KD_ReadFileChar(file), '6');
  // The four refusals are one byte past the end (11), one before the start, 7 + 100 = 107, and an
  // origin that is none of the three known ones.
  EXPECT_FALSE(KD_SeekFile(file, 1, KD_SEEK_END));
  EXPECT_FALSE(KD_SeekFile(file, -1, KD_SEEK_SET));
  EXPECT_FALSE(KD_SeekFile(file, 100, KD_SEEK_CUR));
  EXPECT_FALSE(KD_SeekFile(file, 0, 7));
  EXPECT_EQ(KD_TellFile(file), 7);  // refused seeks leave the position alone
  EXPECT_TRUE(KD_SeekFile(file, 2, KD_SEEK_SET));
  // 2 + 3 = 5, counted from the current position.
  EXPECT_TRUE(KD_SeekFile(file, 3, KD_SEEK_CUR));
  EXPECT_EQ(KD_TellFile(file), 5);
  EXPECT_EQ(KD_ReadFile(buffer, 2, 2, file), 4);
  // The length is given because the buffer still holds digits from the first read behind these
  // four.
  EXPECT_EQ(std::string(buffer, 4), "5678");
  EXPECT_EQ(KD_WriteFile("zz", 1, 2, file), 0);  // members are read-only
  KD_CloseFile(file);
}

// A damaged archive is refused, the loose files serve instead, and the refusal is remembered for
// the rest of the run even when the archive is repaired.
TEST_F(FsPakMembers, DamagedArchiveFallsBackToLooseFilesAndIsRemembered) {
  std::vector<uint8_t> image = BuildImage({{"a.png", Bytes("packed")}});
  std::vector<uint8_t> damaged = image;
  // The header claims one byte more than the file has, which is enough to refuse the archive.
  PutInt32(damaged, 12, static_cast<uint32_t>(damaged.size() + 1));
  WritePak("gfx.pak", damaged);
  WriteRes("gfx/a.png", "loose");
  EXPECT_EQ(ReadEngineFile("res://gfx/a.png"), "loose");
  // The archive on disk is now good, but the remembered refusal keeps the loose file in use until
  // CloseAll drops it.
  WritePak("gfx.pak", image);
  EXPECT_EQ(ReadEngineFile("res://gfx/a.png"), "loose");
  KDI_PakOpener()->CloseAll();
  EXPECT_EQ(ReadEngineFile("res://gfx/a.png"), "packed");
}

TEST_F(FsPakMembers, EveryHostileArchiveLeavesTheEngineWorking) {
  std::vector<uint8_t> valid = BuildImage({{"a.txt", Bytes("hello")}});
  const uint32_t directory = GetInt32(valid, 8);
  std::vector<std::vector<uint8_t>> hostile(4, valid);
  hostile[0][0] = 'X';
  // The count claims 0x10000000 entries in an archive that holds one.
  PutInt32(hostile[1], directory, 0x10000000);
  // Skips the 4-byte count and 10 bytes of the entry to reach the member's size. Added to its
  // offset, this size no longer fits in a signed 32-bit number.
  PutInt32(hostile[2], directory + 4 + 10, 0x7FFFFFFF);
  hostile[3].resize(hostile[3].size() - 3);
  // The header agrees with the shortened file, so the missing 3 bytes show only in the directory.
  PutInt32(hostile[3], 12, static_cast<uint32_t>(hostile[3].size()));
  for (size_t i = 0; i < hostile.size(); ++i) {
    WritePak("gfx.pak", hostile[i]);
    // No loose file exists here, so a refused archive leaves nothing to serve.
    EXPECT_EQ(ReadEngineFile("res://gfx/a.txt"), "<missing>") << i;
    // All four archives use the same path. Without this, the refusal of the first would be
    // remembered and the other three would never be examined.
    KDI_PakOpener()->CloseAll();
  }
  // A refused archive must not stay counted as open, whereas a good one does until the openers
  // close.
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}
