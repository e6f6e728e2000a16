// Binding a program library: which export is used, the failures and their popups, the version
// check with the fallback program, the identity and the parameter check before video.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/kd_table.h"
#include "core/program_binding.h"
#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

// The binding test compares the address of this array with the program's command line pointer, so
// it checks that the very same buffer is handed on, not an equal text.
char g_test_command_line[] = "-windowed level=3";

// Converts from the ANSI code page. The wide text never needs more units than the source has
// bytes, so text.size() is room enough. The length is passed explicitly, so no terminator is
// counted, and an empty or failed conversion gives an empty string.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &wide[0],
                                   static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length : 0);
  return wide;
}

// Each test gets the engine globals that binding reads, set up by hand, and a folder of its own.
// Libraries leave a record file beside themselves and popups go to a log, so the tests check both
// sides by reading files.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KDI_InitThreads();
    KDI_CreateEngineMutexes();
    g_kd = &g_kd_table;
    g_core.kd = g_kd;
    KDI_BuildEngineInterface();
    g_core.main_thread = GetCurrentThreadId();
    g_command_line = g_test_command_line;
    _putenv("KALDE_TEST_POPUP_ANSWER=ok");
    // _putenv keeps its own copy of the string, so the temporary may end with this line. Popups()
    // reads this log back.
    _putenv(("KALDE_TEST_POPUP_LOG=" + folder_.PathOf("popups.txt")).c_str());
  }

  void TearDown() override {
    // Only a program that came from a library is unloaded; the fallback record belongs to the
    // host. A test that points g_program at a local record must clear it before it ends, or this
    // line would treat that record as a bound library.
    if (g_program && !g_core.fallback_program) KDI_UnloadProgram();
    g_program = nullptr;
    g_core.program = nullptr;
    g_core.fallback_program = 0;
    g_command_line = nullptr;
    g_core.main_thread = 0;
    // An empty value removes the variable, so later tests do not write into this test's folder.
    _putenv("KALDE_TEST_POPUP_LOG=");
    KDI_DestroyMutexes();
  }

  // Copies a built library into its own subfolder as prog.dll, with a fixture.cfg beside it.
  std::wstring Library(const std::string& built, const std::string& config, const std::string& sub) {
    // The function returns a value, so ASSERT_TRUE, which returns nothing, cannot be used here. A
    // missing library is reported by name and the test goes on to fail at the bind.
    EXPECT_TRUE(folder_.AddBinary(built, sub + "/prog.dll")) << built;
    folder_.WriteFile(sub + "/fixture.cfg", config);
    return Wide(folder_.PathOf(sub + "/prog.dll"));
  }

  // The text is read afresh at each call, so a test can look again after unloading and find the
  // lines added since.
  std::string Record(const std::string& sub) { return folder_.ReadFile(sub + "/fixture_record.txt"); }

  std::string Popups() {
    std::string all;
    for (const std::string& line : folder_.Popups()) all += line + "\n";
    return all;
  }

  // As a member it exists before SetUp asks it for paths and goes away only after TearDown has
  // unloaded the library copied into it.
  GameFolder folder_{"binding"};
};

}  // namespace

TEST_F(BindingTest, NewEntryPointFillsTheHostsRecordAndTheOlderOneIsNotCalled) {
  ProgramBindResult result = KDI_BindProgramLibrary(Library("prog_fixture.dll", "", "both"));
  ASSERT_TRUE(result.bound);
  EXPECT_FALSE(result.end_process);
  std::string record = Record("both");
  // The fixture writes down what it was handed: the host's version number and a record that was
  // still all zero when the library began to fill it.
  EXPECT_NE(record.find("bind new host_version=1211 zeroed=yes"), std::string::npos) << record;
  EXPECT_EQ(record.find("bind legacy"), std::string::npos) << record;
  ASSERT_NE(g_program, nullptr);
  EXPECT_EQ(g_program->kd, g_kd);
  EXPECT_EQ(g_program->parameters.command_line, g_test_command_line);
  EXPECT_EQ(g_program->parameters.frame_interval, 8);
  EXPECT_STREQ(g_program->title, "Fixture Game");
  // The record is the host's, not the library's.
  HMODULE owner = nullptr;
  // Finds the module whose image contains the record's address. The reference count is left
  // unchanged, because a count added here would keep the library loaded after the unload below.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(g_program), &owner);
  EXPECT_EQ(owner, GetModuleHandleA(nullptr));

  KDI_UnloadProgram();
  EXPECT_EQ(g_program, nullptr);
  EXPECT_NE(Record("both").find("unload"), std::string::npos);
}

TEST_F(BindingTest, OlderEntryPointAloneBindsTheLibrarysRecord) {
  // This library has only the older export. The checks mirror the test above, except that the
  // record must lie in a module other than the executable.
  ProgramBindResult result = KDI_BindProgramLibrary(Library("prog_fixture_legacy.dll", "", "legacy"));
  ASSERT_TRUE(result.bound);
  EXPECT_NE(Record("legacy").find("bind legacy"), std::string::npos);
  ASSERT_NE(g_program, nullptr);
  EXPECT_EQ(g_program->kd, g_kd);
  EXPECT_EQ(g_program->parameters.frame_interval, 8);
  HMODULE owner = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(g_program), &owner);
  EXPECT_NE(owner, GetModuleHandleA(nullptr));
}

TEST_F(BindingTest, FailuresShowTheirPopupAndBindNothing) {
  // The first three rows fail with a popup but let the process go on. Only the missing file asks
  // for the process to end, with exit code 1.
  const struct {
    const char* built;  // null: no library at all
    const char* config;
    const char* popup;  // caption, tab, start of the text
    bool end_process;
    int exit_code;
  } cases[] = {
      {"prog_fixture.dll", "create=0", "KALDE Error\tProgram library file bad: Program couldn't be created.", false, 0},
      {"prog_fixture_legacy.dll", "create=0", "KALDE Error\tProgram library file bad: Program couldn't be created.",
       false, 0},
      {"gfx_recording.dll", "", "KALDE Error\tProgram library file bad: Interface not found.", false, 0},
      {nullptr, "", "KALDE\tCould not locate Program library file.", true, 1},
  };
  int index = 0;
  for (const auto& c : cases) {
    std::string sub = "case" + std::to_string(index++);
    // The log grows from case to case, so it is deleted first; otherwise a popup of an earlier
    // case could satisfy the check of this one.
    DeleteFileA(folder_.PathOf("popups.txt").c_str());
    // Without a library the path still names a prog.dll, in a subfolder where none was placed.
    std::wstring path = c.built ? Library(c.built, c.config, sub) : Wide(folder_.PathOf(sub + "/prog.dll"));
    ProgramBindResult result = KDI_BindProgramLibrary(path);
    EXPECT_FALSE(result.bound) << sub;
    EXPECT_EQ(result.end_process, c.end_process) << sub;
    // The exit code has a meaning only when the process is to end; the 0 in the other rows is not
    // compared.
    if (c.end_process) {
      EXPECT_EQ(result.exit_code, c.exit_code) << sub;
    }
    EXPECT_NE(Popups().find(c.popup), std::string::npos) << sub << "\n" << Popups();
    // The next case must start without a program, whatever this failure left bound.
    if (g_program) KDI_UnloadProgram();
  }
  // A library without either export is freed at once.
  EXPECT_EQ(GetModuleHandleW(Wide(folder_.PathOf("case2/prog.dll")).c_str()), nullptr);
}

TEST_F(BindingTest, OldInterfaceVersionSwitchesToTheFallbackAndEndsWithCodeZero) {
  // The configuration makes the fixture report 1210, one below the host's 1211. The result counts
  // as not bound although g_program is set, because it then points at the fallback.
  ProgramBindResult result = KDI_BindProgramLibrary(Library("prog_fixture.dll", "version=1210", "old"));
  EXPECT_FALSE(result.bound);
  EXPECT_TRUE(result.end_process);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(g_program, KDI_FallbackProgram());
  EXPECT_EQ(g_core.fallback_program, 1);
  EXPECT_EQ(KDI_FallbackProgram()->parameters.developer_mode, 0) << "only set while the popup shows";
  EXPECT_NE(Record("old").find("unload"), std::string::npos) << "the rejected library is freed";
  std::string popups = Popups();
  // The log keeps a line break as a backslash and an n, so each popup stays on one line; hence the
  // doubled backslashes.
  EXPECT_NE(popups.find("Program library uses incompatible KALDE interface (1210 instead of 1211). This program "
                        "cannot run.\\n\\nUpdate your headers in <this app>/src/include from KALDE/src/include and "
                        "rebuild your binaries.\\n"),
            std::string::npos)
      << popups;
}

TEST_F(BindingTest, FallbackProgramIsAValidRunningProgram) {
  ProgramInterface* fallback = KDI_FallbackProgram();
  EXPECT_EQ(fallback->interface_version, KD_INTERFACE_VERSION);
  EXPECT_EQ(fallback->parameters.windowed, 1);
  EXPECT_EQ(fallback->parameters.single_instance, 1);
  EXPECT_EQ(fallback->parameters.reference_counting, 1);
  // The callbacks are called directly below, so a null one must stop the test here instead of
  // crashing it.
  ASSERT_TRUE(fallback->OnInit && fallback->OnExit && fallback->OnUpdate && fallback->OnDraw && fallback->OnEvent);
  EXPECT_EQ(fallback->OnInit(), 1);
  fallback->OnUpdate(0.016f);
  fallback->OnDraw(0.016f);
  ProgramEvent event;
  memset(&event, 0, sizeof event);
  event.type = KD_EVENT_KEY_DOWN;
  EXPECT_EQ(fallback->OnEvent(event), 0);
  fallback->OnExit();
}

// In the program folder a character that is not a letter, digit, hyphen or underscore becomes an
// underscore: "My game! v2" gives "My_game__v2", the mark and the space after it one each. The
// developer folder keeps its spaces and is cut at 31 characters. Empty texts get a default.
TEST_F(BindingTest, IdentityGivesSafeFolderNamesAndDefaults) {
  const struct {
    const char* id;
    const char* developer;
    const char* program_folder;
    const char* developer_folder;
  } cases[] = {
      {"My game! v2", "Studio", "My_game__v2", "Studio"},
      {"ok-id_9", "", "ok-id_9", "Ambrel"},
      {"", "Dev", "unknown", "Dev"},
      {"x", "A developer name that is longer than thirty-one characters", "x", "A developer name that is longer"},
  };
  for (const auto& c : cases) {
    ProgramInterface program;
    memset(&program, 0, sizeof program);
    strcpy(program.id, c.id);
    strcpy(program.developer_name, c.developer);
    strcpy(program.title, "T");
    strcpy(program.version, "1.0");
    g_program = &program;
    KDI_CompleteIdentity();
    EXPECT_STREQ(g_core.program_folder, c.program_folder) << c.id;
    EXPECT_STREQ(g_core.developer_folder, c.developer_folder) << c.developer;
    EXPECT_STREQ(program.id, c.id) << "the record itself is left as it is";
  }
  // The record was local to the loop and is gone, so TearDown must not find it.
  g_program = nullptr;
}

namespace {

ProgramEvent g_seen_event;
// The second argument points at parameters the program may change in place, which is how it
// answers the check. The type is tested first because only this event is known to carry them
// there.
int32_t WidenOnCheck(ProgramEvent event) {
  g_seen_event = event;
  if (event.type == KD_EVENT_CHECK_PARAMETERS) static_cast<ProgramParameters*>(event.ptr.args[1])->width = 1024;
  return 0;
}

}  // namespace

TEST_F(BindingTest, ParameterCheckDeliversEvent18AndKeepsWhatTheProgramChanged) {
  ProgramInterface program;
  memset(&program, 0, sizeof program);
  program.parameters.width = 640;
  program.parameters.height = 480;
  program.parameters.windowed = 1;
  program.parameters.frame_interval = 8;
  program.OnEvent = WidenOnCheck;
  g_program = &program;
  memset(&g_seen_event, 0, sizeof g_seen_event);
  // The program starts with 640x480 and its handler widens it to 1024. The host must copy the
  // parameters after the event, not before, so that 1024 reaches both the requested and the render
  // parameters while height 480 and interval 8 come through unchanged.
  KDI_CheckParametersBeforeVideo();
  EXPECT_EQ(g_seen_event.type, KD_EVENT_CHECK_PARAMETERS);
  EXPECT_EQ(g_seen_event.ptr.args[0], static_cast<void*>(g_kd));
  // The handler gets the address of the program's own parameters, not of a copy, or its change
  // would be lost.
  EXPECT_EQ(g_seen_event.ptr.args[1], static_cast<void*>(&program.parameters));
  EXPECT_EQ(program.parameters.width, 1024);
  EXPECT_EQ(g_core.requested.width, 1024);
  EXPECT_EQ(g_render_parameters.width, 1024);
  EXPECT_EQ(g_render_parameters.height, 480);
  EXPECT_EQ(g_render_parameters.frame_interval, 8);
  g_program = nullptr;
}

TEST_F(BindingTest, ProgramLibraryIsLookedForBesideTheExecutableOnly) {
  wchar_t executable[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, executable, MAX_PATH);
  std::wstring expected(executable, length);
  // Cuts after the last slash of either kind and keeps that slash, so C:\games\host.exe becomes
  // C:\games\prog.dll. The working directory plays no part.
  expected = expected.substr(0, expected.find_last_of(L"\\/") + 1) + L"prog.dll";
  EXPECT_EQ(KDI_ProgramLibraryPath(), expected);
}
