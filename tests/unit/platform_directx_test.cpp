// DirectX detection by file versions, from made-up system libraries, and what library names need.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/directx_version.h"

namespace {

using FileVersions = std::map<std::string, std::vector<uint16_t>>;

bool LookUp(const char* file, uint16_t parts[4], void* context) {
  const FileVersions& files = *static_cast<const FileVersions*>(context);
  auto found = files.find(file);
  if (found == files.end()) return false;
  for (int i = 0; i < 4; ++i) parts[i] = found->second[i];
  return true;
}

std::string Text(uint32_t version) {
  char text[10];
  KDI_FormatDirectXVersion(version, text, sizeof text);
  return text;
}

}  // namespace

TEST(DirectXFromFiles, LastMatchingRuleWins) {
  const struct {
    FileVersions files;
    uint32_t version;
  } cases[] = {
      {{}, 0},
      {{{"ddraw.dll", {4, 2, 0, 95}}}, 0x10000},
      {{{"ddraw.dll", {4, 4, 0, 68}}, {"d3drg8x.dll", {4, 4, 0, 70}}}, 0x30001},
      {{{"ddraw.dll", {4, 6, 0, 436}}, {"dplayx.dll", {4, 6, 3, 518}}}, 0x60101},
      // 8.0 needs 4.8.0.400 for a first part of 4, 5.1.2258.400 for 5.
      {{{"ddraw.dll", {4, 8, 0, 400}}}, 0x80000},
      {{{"ddraw.dll", {5, 1, 2258, 399}}}, 0x70000},
      {{{"ddraw.dll", {5, 1, 2600, 0}}, {"d3d8.dll", {5, 1, 2600, 901}}}, 0x80101},
      {{{"ddraw.dll", {5, 1, 2600, 0}}, {"d3d8.dll", {5, 1, 2600, 881}}, {"mpg2splt.ax", {6, 3, 1, 885}}}, 0x80102},
      {{{"ddraw.dll", {5, 1, 2600, 0}}, {"dpnet.dll", {5, 2, 3677, 134}}}, 0x80200},
      // A later rule that does not match keeps the earlier result.
      {{{"ddraw.dll", {4, 8, 0, 400}}, {"dpnet.dll", {4, 9, 0, 133}}}, 0x80000},
      // Any version information on d3d9.dll means 9.0.
      {{{"d3d9.dll", {1, 0, 0, 0}}}, 0x90000},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    FileVersions files = cases[i].files;
    EXPECT_EQ(KDI_DirectXVersionFromFiles(LookUp, &files), cases[i].version) << "case " << i;
  }
}

TEST(DirectXVersion, TextsAndNeeds) {
  EXPECT_EQ(Text(0x00090003), "9.0c");
  EXPECT_EQ(Text(0x00080102), "8.1b");
  EXPECT_EQ(Text(0x00090000), "9.0");
  EXPECT_EQ(Text(0), "0.0");
  char tiny[4];
  KDI_FormatDirectXVersion(0x00090003, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "9.0");

  EXPECT_EQ(KDI_DirectXNeededBy("gfx_d3d8.dll"), 0x80000u);
  EXPECT_EQ(KDI_DirectXNeededBy("gfx_d3d9.dll"), 0x90000u);
  EXPECT_EQ(KDI_DirectXNeededBy("gfx_d3d10.dll"), 0x100000u);
  EXPECT_EQ(KDI_DirectXNeededBy("gfx_recording.dll"), 0u);
  EXPECT_EQ(KDI_DirectXNeededBy(nullptr), 0u);
  // 8.1b is too old for a Direct3D 9 library.
  EXPECT_LT(0x00080102u, KDI_DirectXNeededBy("gfx_d3d9.dll"));
}

// The real system: the diagnostics provider (or the system libraries) report a version that a
// Direct3D 8 renderer accepts, with a text that matches the code.
TEST(DirectXVersion, DetectedOnThisSystem) {
  uint32_t version = 0;
  char text[10] = "unset";
  int method = KDI_DetectDirectX(&version, text, sizeof text);
  EXPECT_NE(method, KD_DIRECTX_UNKNOWN);
  EXPECT_GE(version, KDI_DirectXNeededBy("gfx_d3d8.dll"));
  EXPECT_EQ(Text(version), text);
  // A second detection (the component system initialised and released again) agrees.
  uint32_t again = 0;
  KDI_DetectDirectX(&again, text, sizeof text);
  EXPECT_EQ(again, version);
}
