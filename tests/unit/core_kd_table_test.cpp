// The kd table: every entry in place from the start, shared and empty entries, the shader table,
// and one address for the whole run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/boot.h"
#include "core/engine.h"
#include "core/kd_table.h"

namespace {

// Checks the global kd table by viewing it as a flat array of pointers, so that entries can be
// compared by index whatever their function types. Each test runs KDI_BuildEngineInterface before
// it reads or calls an entry. The tests work on the process-wide g_kd_table, g_core and g_program,
// so the last one clears the quit flag and the program pointer when it is done.
void* const* Entries() { return reinterpret_cast<void* const*>(&g_kd_table); }

}  // namespace

TEST(KdTable, EveryEntryIsFilledAndEntry124IsTheFiveEntryShaderTable) {
  KDI_BuildEngineInterface();
  for (int i = 0; i < KD_TABLE_ENTRY_COUNT; ++i) EXPECT_NE(Entries()[i], nullptr) << "entry " << i;
  EXPECT_EQ(Entries()[124], static_cast<void*>(&g_shader_table));
  void* const* shaders = reinterpret_cast<void* const*>(g_kd_table.shaders);
  for (int i = 0; i < KD_SHADER_TABLE_ENTRY_COUNT; ++i) EXPECT_NE(shaders[i], nullptr) << "shader entry " << i;
  static_assert(sizeof(KdShaderTable) == KD_SHADER_TABLE_ENTRY_COUNT * sizeof(void*), "five entries");
}

TEST(KdTable, SharedAndEmptyEntriesHoldOneFunctionEach) {
  KDI_BuildEngineInterface();
  EXPECT_EQ(Entries()[36], Entries()[40]);
  EXPECT_EQ(Entries()[37], Entries()[39]);
  EXPECT_EQ(Entries()[110], Entries()[112]);
  // Only those: every other pair of entries differs.
  for (int i = 0; i < 124; ++i) {
    // Starting at i + 1 visits each pair once with i below j, so the shared pairs need listing
    // only with the lower index first. The bound 124 leaves out entry 124, which points to the
    // shader table.
    for (int j = i + 1; j < 124; ++j) {
      bool shared = (i == 36 && j == 40) || (i == 37 && j == 39) || (i == 110 && j == 112);
      if (!shared) {
        EXPECT_NE(Entries()[i], Entries()[j]) << i << " and " << j;
      }
    }
  }
}

TEST(KdTable, EmptyEntriesTakeAnyArgumentsAndChangeNothing) {
  KDI_BuildEngineInterface();
  // A byte copy of the whole core lets one memcmp notice a change in any field.
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&g_core),
                                    reinterpret_cast<unsigned char*>(&g_core) + sizeof g_core);
  g_kd_table.Unused110();
  g_kd_table.Unused110(1, 2.5, "text", static_cast<void*>(nullptr), 5, 6, 7, 8, 9.0f);
  g_kd_table.Unused112(-1);
  EXPECT_EQ(memcmp(before.data(), &g_core, sizeof g_core), 0);
}

TEST(KdTable, BuildingAgainWritesTheSameValuesInPlace) {
  KDI_BuildEngineInterface();
  KdTable first;
  memcpy(&first, &g_kd_table, sizeof first);
  KdTable* address = &g_kd_table;
  KDI_BuildEngineInterface();
  EXPECT_EQ(memcmp(&first, &g_kd_table, sizeof first), 0);
  EXPECT_EQ(address, &g_kd_table);
}

TEST(KdTable, QuitSetsTheFlagAndTheProgramsRequest) {
  KDI_BuildEngineInterface();
  ProgramInterface program;
  memset(&program, 0, sizeof program);
  g_program = &program;
  g_core.quit = 0;
  g_kd_table.Quit();
  EXPECT_EQ(g_core.quit, 1);
  EXPECT_EQ(program.parameters.quit_requested, 1);
  // The program is a local, so the global must let go of it before the test returns; the null also
  // sets up the second case.
  g_program = nullptr;
  g_core.quit = 0;
  g_kd_table.Quit();  // without a program only the flag
  EXPECT_EQ(g_core.quit, 1);
  g_core.quit = 0;
}
