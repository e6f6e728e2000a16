// The recording plug-in fixtures, loaded the way the host loads plug-ins: LoadLibrary, the export,
// then calls through the C++ interfaces. Every call lands in a different table slot, so a record in
// the expected order with the expected arguments shows that both sides agree on the table layout.
#include <gtest/gtest.h>
#include <windows.h>

#include <kalde/kalde.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

// Loads a fixture library with its configuration variable set; frees it and clears the variable
// when it goes, so the next test starts from a fresh copy of the library.
class LoadedFixture {
 public:
  // The configuration variable is the library's name in upper case, so gfx_recording reads
  // GFX_RECORDING. A failed load isn't reported here: module_ stays null, Loaded() answers false
  // and Export() returns null.
  LoadedFixture(const std::string& name, const std::string& config) : variable_(name) {
    // The cast to unsigned char matters because toupper is undefined for negative values, which a
    // plain char can hold.
    for (char& c : variable_) c = (char)toupper((unsigned char)c);
    // Set before LoadLibrary, so the library finds its configuration from its first moment in the
    // process.
    SetEnvironmentVariableA(variable_.c_str(), config.c_str());
    module_ = LoadLibraryA((kalde_test::BinaryDir() + "\\" + name + ".dll").c_str());
  }
  // Free() may already have run in the test body; the second call then finds no module and just
  // clears the variable again.
  ~LoadedFixture() { Free(); }

  // Returns null both when the library failed to load and when it lacks the export. The pointer
  // leads into the library, so it must not be called after Free(). The step through void* keeps
  // compilers from warning about a cast between unrelated function types.
  template <typename Fn>
  Fn Export(const char* name) const {
    return module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }

  // Unloading closes the record file and writes "Unload".
  void Free() {
    if (module_) FreeLibrary(module_);
    // Forgetting the handle keeps the destructor from releasing the library a second time after an
    // explicit Free().
    module_ = nullptr;
    // A null value deletes the variable instead of leaving it empty.
    SetEnvironmentVariableA(variable_.c_str(), nullptr);
  }

  bool Loaded() const { return module_ != nullptr; }

 private:
  std::string variable_;
  HMODULE module_ = nullptr;
};

// Splits at line feeds. A final line feed adds no empty entry, so "a\nb\n" gives two lines, and
// empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// Lines without the fixture's "# " notes.
std::vector<std::string> CallLines(const std::string& text) {
  std::vector<std::string> calls;
  // The note mark must stand at the very start of the line. With a tag directive, notes begin with
  // the tag, as in "snd # scripted failure", and would be kept as calls.
  for (const std::string& line : Lines(text))
    if (line.compare(0, 2, "# ") != 0) calls.push_back(line);
  return calls;
}

// Compares whole lines, so a wanted text that is just part of a longer line doesn't count.
bool HasLine(const std::string& text, const std::string& wanted) {
  for (const std::string& line : Lines(text))
    if (line == wanted) return true;
  return false;
}

// The host's records, zero-filled as the host creates them.
struct HostRecords {
  std::unique_ptr<EngineCore> core{new EngineCore()};
  ScreenInfo screen{};
  ProgramParameters parameters{};
  KdTable kd{};
  HostRecords() {
    // core points at members of this same object, so a HostRecords has to stay where it was built:
    // moving it would leave core pointing into the old one.
    core->screen = &screen;
    core->kd = &kd;
  }
};

// Fills four vertices, so quad must have room for them. Corners go left to right, then top to
// bottom.
void SetQuad(RenderVertex* quad, float width, float height) {
  const float corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
  // Texture coordinates are divided by 128 and 64, the texture size the fixture reports for a
  // 100x50 bitmap. The far corner becomes 100/128 = 0.78125 and 50/64 = 0.78125, the values
  // expected in the DrawQuad record.
  for (int i = 0; i < 4; ++i) quad[i] = RenderVertex{corners[i][0], corners[i][1], 0.5f, 0xFF112233u, corners[i][0] / 128, corners[i][1] / 64};
}

}  // namespace

TEST(FixtureRender, RecordsEveryCallAndAnswersAsTheHostNeeds) {
  GameFolder folder("fixture-gfx");
  std::string record = folder.PathOf("gfx.txt");
  // Directives are separated by semicolons. "fail Init 1" makes the first Init call fail and
  // leaves later ones alone; "modes" feeds both IsResolutionSupported and the GetResolutions
  // answer; "extension" sets the reply to one named extension call.
  LoadedFixture library("gfx_recording", "record " + record +
                                              ";fail Init 1;modes 640x480,800x600;pixel_order 0;"
                                              "extension Answer fixed text");
  ASSERT_TRUE(library.Loaded());
  auto get_interface = library.Export<KdRendImpGetInterfaceFn>(KD_RENDIMP_EXPORT_NAME);
  ASSERT_NE(get_interface, nullptr);
  RendImp* renderer = get_interface();
  ASSERT_NE(renderer, nullptr);
  // A second request hands out the same object, and it is recorded too, which is why the expected
  // list opens with two GetInterface lines.
  EXPECT_EQ(get_interface(), renderer);

  EXPECT_TRUE(renderer->IsSupported());
  EXPECT_STREQ(renderer->GetName(), "Recording renderer");
  EXPECT_FALSE(renderer->IsThreadSafe());
  HostRecords host;
  EXPECT_TRUE(renderer->SetEngineInterface(&host.kd));
  EXPECT_TRUE(renderer->IsResolutionSupported(800, 600));
  EXPECT_FALSE(renderer->IsResolutionSupported(1024, 768));

  Bitmap bitmap{};
  bitmap.name = const_cast<char*>("ui/button");
  bitmap.width = 100;
  bitmap.height = 50;
  // The refused upload is still recorded and uses up texture number 1. The upload after Init
  // therefore gets 2 and the render target 3.
  EXPECT_FALSE(renderer->UploadBitmap(&bitmap)) << "no device before Init";
  EXPECT_EQ(bitmap.hw.ready, 0);

  host.parameters.width = 800;
  host.parameters.height = 600;
  host.parameters.windowed = 1;
  // Even the failed Init sets renderer_started, but it leaves the native screen size at zero; the
  // size is filled in by the successful call below.
  EXPECT_FALSE(renderer->Init(&host.kd, host.core.get(), &host.parameters)) << "scripted failure";
  EXPECT_EQ(host.core->renderer_started, 1);
  EXPECT_EQ(host.screen.native_width, 0);
  ASSERT_TRUE(renderer->Init(&host.kd, host.core.get(), &host.parameters));
  EXPECT_EQ(host.screen.native_width, 800);
  EXPECT_EQ(host.screen.native_height, 600);
  EXPECT_EQ(renderer->GetPixelOrder(), 0);

  ASSERT_TRUE(renderer->UploadBitmap(&bitmap));
  EXPECT_EQ(bitmap.hw.ready, 1);
  // Each side is rounded up to a power of two: 100 to 128 and 50 to 64. The used part of the
  // texture then ends at u1 = 100/128 and v1 = 50/64.
  EXPECT_EQ(bitmap.hw.texture_width, 128);
  EXPECT_EQ(bitmap.hw.texture_height, 64);
  EXPECT_FLOAT_EQ(bitmap.hw.u1, 100.0f / 128);
  EXPECT_FLOAT_EQ(bitmap.hw.v1, 50.0f / 64);
  EXPECT_NE(bitmap.hw.texture, nullptr);
  EXPECT_EQ(bitmap.source_width, 100);
  Bitmap target{};
  target.name = const_cast<char*>("canvas");
  target.width = target.height = 64;
  ASSERT_TRUE(renderer->CreateRenderTarget(&target));
  EXPECT_TRUE(target.flags & KD_BITMAP_RENDER_TARGET);
  EXPECT_EQ(target.hw.ready, 1);
  EXPECT_TRUE(renderer->SetRenderTarget(&target));
  EXPECT_TRUE(renderer->SetRenderTarget(nullptr));

  renderer->SetBlendMode(BLEND_MULTIPLY);
  EXPECT_EQ(host.core->blend_mode, BLEND_MULTIPLY);
  renderer->BeginFrame(KD_EYE_MONO);
  RenderVertex quad[4];
  SetQuad(quad, 100, 50);
  renderer->DrawQuad(&bitmap, quad);
  EXPECT_TRUE(renderer->SetClipRect(1, 2, 3, 4));
  const uint16_t indices[3] = {0, 1, 2};
  // Three vertices are passed from an array of four, so the fourth corner must not show up in the
  // record.
  renderer->DrawIndexedTriangles(nullptr, quad, 3, indices, 3);
  renderer->SetRenderStatef(RS_DEPTH_TEST, 0.25f);
  Shader shader{};
  shader.name = const_cast<char*>("glow");
  const float strength = 1.0f;
  renderer->SetShaderParameter(&shader, 2, &strength);
  // The parameter is stored as the raw bits of the float: 1.0f is 0x3F800000 in IEEE 754 single
  // precision.
  EXPECT_EQ(shader.parameters[2], 0x3F800000u);
  renderer->ApplyShaderConstants(&shader);
  renderer->EndFrame();
  EXPECT_STREQ(renderer->ExtensionCall("Display", "GetResolutions"), "640x480,800x600");
  EXPECT_STREQ(renderer->ExtensionCall("Answer", "x"), "fixed text");
  EXPECT_EQ(renderer->ExtensionCall("Unknown", ""), nullptr);
  renderer->ReleaseHardwareData(&bitmap.hw);
  EXPECT_EQ(bitmap.hw.ready, 0);
  // Releasing again after ready was cleared is accepted, and the record tells the two apart: first
  // "texture 2", then "texture 0 not-ready".
  renderer->ReleaseHardwareData(&bitmap.hw);
  renderer->Shutdown();
  // Must come before the record is read, otherwise its last line, "Unload", would be absent.
  library.Free();

  const std::vector<std::string> expected = {
      "GetInterface",
      "GetInterface",
      "IsSupported",
      "GetName",
      "IsThreadSafe",
      "SetEngineInterface",
      "IsResolutionSupported 800 600",
      "IsResolutionSupported 1024 768",
      "UploadBitmap ui/button 100x50 texture 1",
      "Init 800 600 windowed",
      "# scripted failure of Init call 1",
      "Init 800 600 windowed",
      "GetPixelOrder",
      "UploadBitmap ui/button 100x50 texture 2",
      "CreateRenderTarget canvas 64x64 texture 3",
      "SetRenderTarget canvas",
      "SetRenderTarget null",
      "SetBlendMode 3",
      "BeginFrame 0",
      "DrawQuad ui/button 0,0,0.5,FF112233,0,0 100,0,0.5,FF112233,0.78125,0 "
      "0,50,0.5,FF112233,0,0.78125 100,50,0.5,FF112233,0.78125,0.78125",
      "SetClipRect 1 2 3 4",
      "DrawIndexedTriangles null 3 3 indices 0,1,2 vertices 0,0,0.5,FF112233,0,0 "
      "100,0,0.5,FF112233,0.78125,0 0,50,0.5,FF112233,0,0.78125",
      "SetRenderStatef 10 0.25",
      "SetShaderParameter glow 2 3F800000",
      "ApplyShaderConstants glow",
      "EndFrame",
      "ExtensionCall Display GetResolutions",
      "ExtensionCall Answer x",
      "ExtensionCall Unknown ",
      "ReleaseHardwareData texture 2",
      "ReleaseHardwareData texture 0 not-ready",
      "Shutdown",
      "Unload",
  };
  // Comparing the whole vector also catches extra, repeated or misplaced calls, which a search for
  // single lines would miss.
  EXPECT_EQ(Lines(kalde_test::ReadFileText(record)), expected);
}

namespace {
// OnEvent is a plain function pointer and can't carry test state, so the handler leaves what it
// saw in these globals.
ProgramEvent g_seen_event;
int32_t g_event_count = 0;
int32_t AcceptResolutionChange(ProgramEvent event) {
  g_seen_event = event;
  ++g_event_count;
  return 1;
}
}  // namespace

// Init sends the program a named event before it settles the size. The handler answers 1, and the
// program's 1024x768 full-screen values replace the host's 800x600 windowed ones.
TEST(FixtureRender, InitOffersResolutionChangeAndTakesTheProgramsParameters) {
  GameFolder folder("fixture-gfx-event");
  std::string record = folder.PathOf("gfx.txt");
  LoadedFixture library("gfx_recording", "record " + record);
  RendImp* renderer = library.Export<KdRendImpGetInterfaceFn>(KD_RENDIMP_EXPORT_NAME)();
  ASSERT_NE(renderer, nullptr);

  HostRecords host;
  ProgramInterface program{};
  program.parameters.width = 1024;
  program.parameters.height = 768;
  program.parameters.windowed = 0;
  program.OnEvent = AcceptResolutionChange;
  host.core->program = &program;
  host.parameters.width = 800;
  host.parameters.height = 600;
  host.parameters.windowed = 1;
  // The counter outlives a test, so a repeated run in one process would start from the old count
  // without this reset.
  g_event_count = 0;
  ASSERT_TRUE(renderer->Init(&host.kd, host.core.get(), &host.parameters));

  // Stops here if no event came, since the checks below would otherwise look at an untouched
  // g_seen_event.
  ASSERT_EQ(g_event_count, 1);
  EXPECT_EQ(g_seen_event.type, KD_EVENT_NAMED);
  EXPECT_STREQ((const char*)g_seen_event.ptr.args[0], KD_EVENT_NAME_RESOLUTION_CHANGE);
  EXPECT_EQ(g_seen_event.ptr.args[1], nullptr);
  EXPECT_EQ(g_seen_event.ptr.args[2], nullptr);
  EXPECT_EQ(g_seen_event.ptr.args[3], &host.kd);
  EXPECT_EQ(host.parameters.width, 1024);
  EXPECT_EQ(host.parameters.height, 768);
  EXPECT_EQ(host.parameters.windowed, 0);
  EXPECT_EQ(host.screen.native_width, 1024);
  EXPECT_EQ(host.screen.native_height, 768);
  library.Free();
  EXPECT_TRUE(HasLine(kalde_test::ReadFileText(record), "# sent RESOLUTION_CHANGE, answer 1"));
}

namespace {
// A host file system that knows one file of 1234 bytes.
FileHandle* const kOpenedFile = reinterpret_cast<FileHandle*>(0x10);
// The handle is a made-up address that must not be dereferenced; the other fakes ignore it. Any
// name but "door.ogg" is reported as not found.
FileHandle* FakeOpenFile(const char* name, const char*) {
  return strcmp(name, "door.ogg") == 0 ? kOpenedFile : nullptr;
}
int32_t FakeCloseFile(FileHandle*) { return 0; }
kd_bool FakeSeekFile(FileHandle*, int32_t, int32_t) { return 1; }
// Answers the file's size wherever the position is, so a seek to the end followed by a tell yields
// 1234.
int32_t FakeTellFile(FileHandle*) { return 1234; }
}  // namespace

TEST(FixtureSound, RecordsEveryCallWithScriptedResults) {
  GameFolder folder("fixture-snd");
  std::string record = folder.PathOf("snd.txt");
  // "tag snd" puts "snd " before every line, notes included. Failures are counted per method: the
  // first LoadSoundFile and the second StopMusic fail, while "result Op15 7" fixes a return value.
  LoadedFixture library("snd_recording",
                        "record " + record + ";tag snd;fail LoadSoundFile 1;result Op15 7;fail StopMusic 2");
  auto get_interface = library.Export<KdSoundImpGetInterfaceFn>(KD_SOUNDIMP_EXPORT_NAME);
  ASSERT_NE(get_interface, nullptr);
  SoundImp* sound = get_interface();
  ASSERT_NE(sound, nullptr);

  HostRecords host;
  ASSERT_TRUE(sound->Init(host.core.get(), &host.parameters));
  Sound door{};
  door.name = const_cast<char*>("door");
  EXPECT_FALSE(sound->LoadSoundFile(&door, "door.wav"));
  ASSERT_TRUE(sound->LoadSoundFile(&door, "door.ogg"));
  // Without "sound_files existing" no file is looked up, and a successful load reports a fixed
  // size of 4096.
  EXPECT_EQ(door.memory_size, 4096);
  EXPECT_NE(door.imp_data, nullptr);
  EXPECT_EQ(sound->KD_PlaySound(&door, 1.0f, 0.0f, 0.5f), 1);
  // Each play gets the next number, even for the same sound.
  EXPECT_EQ(sound->KD_PlaySound(&door, 1.0f, 0.0f, 0.5f), 2);
  EXPECT_EQ(sound->Op15(2), 7);
  // The default-value constant appears in the record as -0.1.
  sound->Op16(2, KD_SOUND_OP16_DEFAULT_VALUE, 0.5f);
  EXPECT_EQ(sound->Op28(1, 2, 3, 4, 5), 0);

  Sound music{};
  music.name = const_cast<char*>("theme");
  sound->PlayMusic(&music, 0.8f, 2.0f);
  EXPECT_EQ(sound->GetPlayingMusic(), &music);
  EXPECT_TRUE(sound->StopMusic(1.0f));
  EXPECT_EQ(sound->GetPlayingMusic(), nullptr);
  EXPECT_FALSE(sound->StopMusic(1.0f)) << "scripted failure";
  sound->BeginFrame();
  sound->EndFrame();
  sound->ReleaseSoundData(&door);
  sound->Shutdown();
  library.Free();

  const std::vector<std::string> expected = {
      "snd GetInterface",
      "snd Init",
      "snd LoadSoundFile door door.wav",
      "snd # scripted failure of LoadSoundFile call 1",
      "snd LoadSoundFile door door.ogg",
      "snd PlaySound door 1 0 0.5",
      "snd PlaySound door 1 0 0.5",
      "snd Op15 2",
      "snd Op16 2 -0.1 0.5",
      "snd Op28 1 2 3 4 5",
      "snd PlayMusic theme 0.8 2",
      "snd GetPlayingMusic",
      "snd StopMusic 1",
      "snd GetPlayingMusic",
      "snd StopMusic 1",
      "snd # scripted failure of StopMusic call 2",
      "snd BeginFrame",
      "snd EndFrame",
      "snd ReleaseSoundData door",
      "snd Shutdown",
      "snd Unload",
  };
  EXPECT_EQ(Lines(kalde_test::ReadFileText(record)), expected);
}

TEST(FixtureSound, ExistingFilesAreOpenedThroughTheHost) {
  GameFolder folder("fixture-snd-files");
  // Declared after the folder and so destroyed before it: the library closes its record file while
  // the folder still exists.
  LoadedFixture library("snd_recording", "record " + folder.PathOf("snd.txt") + ";sound_files existing");
  SoundImp* sound = library.Export<KdSoundImpGetInterfaceFn>(KD_SOUNDIMP_EXPORT_NAME)();
  ASSERT_NE(sound, nullptr);
  HostRecords host;
  // The zero-filled table has no file functions, so they are supplied here, before Init passes the
  // table on through core.
  host.kd.OpenFile = FakeOpenFile;
  host.kd.CloseFile = FakeCloseFile;
  host.kd.SeekFile = FakeSeekFile;
  host.kd.TellFile = FakeTellFile;
  ASSERT_TRUE(sound->Init(host.core.get(), &host.parameters));

  Sound door{};
  door.name = const_cast<char*>("door");
  EXPECT_FALSE(sound->LoadSoundFile(&door, "door.wav"));
  EXPECT_EQ(door.imp_data, nullptr);
  ASSERT_TRUE(sound->LoadSoundFile(&door, "door.ogg"));
  // The size now comes from the host's TellFile instead of the fixed 4096.
  EXPECT_EQ(door.memory_size, 1234);
}

TEST(FixtureInput, ReadsItsConfigFileFromTheCurrentFolderAndMarksOtherThreads) {
  GameFolder folder("fixture-input");
  // The file mixes a comment, a CRLF line end and an unknown directive. The comment leaves no
  // trace, the carriage return doesn't end up in the record's file name, and "bogus 1" is noted as
  // an error without stopping the rest.
  ASSERT_TRUE(folder.WriteFile("input_recording.cfg",
                               "# comment\nrecord input.txt\r\nfail IsSupported 1\nextension Vibrate 5\nbogus 1\n"));
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
  struct Restore {
    const char* path;
    // Runs on every way out, including a failed ASSERT, and before the folder object goes, because
    // Windows won't remove a process's current directory.
    ~Restore() { SetCurrentDirectoryA(path); }
  } restore{previous};

  // Loaded after the change of folder, since both the configuration file and "input.txt" are found
  // relative to the current directory.
  LoadedFixture library("input_recording", "");
  auto get_interface = library.Export<KdInputImpGetInterfaceFn>(KD_INPUTIMP_EXPORT_NAME);
  ASSERT_NE(get_interface, nullptr);
  InputImp* input = get_interface();
  ASSERT_NE(input, nullptr);
  EXPECT_FALSE(input->IsSupported());
  EXPECT_TRUE(input->IsSupported());
  HostRecords host;
  EXPECT_TRUE(input->Init(host.core.get()));
  input->SetActive(true);
  input->BeginFrame();
  input->EndFrame();
  int argument = 0;
  // The scripted reply is 5 and an unscripted name gets 0. Arguments are recorded as "null" or
  // "pointer", not as addresses, which would differ between runs.
  EXPECT_EQ(input->ExtensionCall("Vibrate", nullptr), 5);
  EXPECT_EQ(input->ExtensionCall("Other", &argument), 0);
  DWORD worker = 0;
  // The thread notes its own id for the expected "[thread ...]" suffix; calls from the main thread
  // carry none. Joining at once makes the id ready to read and keeps the order of records fixed.
  std::thread([&] {
    worker = GetCurrentThreadId();
    input->EndFrame();
  }).join();
  input->Shutdown();
  library.Free();

  const std::vector<std::string> expected = {
      "# config error: unknown directive 'bogus 1'",
      "GetInterface",
      "IsSupported",
      "# scripted failure of IsSupported call 1",
      "IsSupported",
      "Init",
      "SetActive 1",
      "BeginFrame",
      "EndFrame",
      "ExtensionCall Vibrate null",
      "ExtensionCall Other pointer",
      "EndFrame [thread " + std::to_string(worker) + "]",
      "Shutdown",
      "Unload",
  };
  EXPECT_EQ(Lines(folder.ReadFile("input.txt")), expected);
}

// The loader's failure paths: a plug-in whose export answers null, for each kind.
TEST(FixtureAll, ExportAnswersNullWhenScriptedAndCountsEveryCall) {
  // The two arrays run in parallel: fixtures[i] must export exports[i].
  const char* const fixtures[] = {"gfx_recording", "snd_recording", "input_recording"};
  const char* const exports[] = {KD_RENDIMP_EXPORT_NAME, KD_SOUNDIMP_EXPORT_NAME, KD_INPUTIMP_EXPORT_NAME};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(fixtures[i]);
    GameFolder folder(fixtures[i]);
    std::string record = folder.PathOf("record.txt");
    // Calls 1 and 3 answer null, calls 2 and 4 the same object. The malformed "fail Bogus x" is
    // reported in the record and doesn't disturb the directive before it.
    LoadedFixture library(fixtures[i], "record " + record + ";fail GetInterface 1,3;fail Bogus x");
    // One signature returning void* serves all three kinds, as the test compares the pointers and
    // calls nothing through them.
    auto get_interface = library.Export<void* (*)(void)>(exports[i]);
    ASSERT_NE(get_interface, nullptr);
    EXPECT_EQ(get_interface(), nullptr);
    void* object = get_interface();
    EXPECT_NE(object, nullptr);
    EXPECT_EQ(get_interface(), nullptr);
    EXPECT_EQ(get_interface(), object);
    library.Free();
    std::string text = kalde_test::ReadFileText(record);
    EXPECT_TRUE(HasLine(text, "# config error: bad fail directive 'fail Bogus x'")) << text;
    const std::vector<std::string> calls = {"GetInterface", "GetInterface", "GetInterface", "GetInterface",
                                            "Unload"};
    // CallLines drops the failure and error notes, leaving four requests: those answered with null
    // are recorded as well.
    EXPECT_EQ(CallLines(text), calls);
  }
}
