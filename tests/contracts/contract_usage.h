/*
 * Uses every name of the contract that windows.h could rewrite, and implements every plug-in interface
 * with `override`, so that a header change which breaks a program or plug-in build fails here first.
 * Included after windows.h in one translation unit and before it in another.
 */
#ifndef KALDE_TESTS_CONTRACT_USAGE_H
#define KALDE_TESTS_CONTRACT_USAGE_H

#include "kalde/kalde.h"
#include "kalde/gamepad.h"
#include "kalde/sound_std.h"
#include "kalde/input_codes.h"

// The functions here do their work at compile time: each call fixes a name, an argument list and a
// way of using the result that the contract must keep accepting. The table part is plain enough
// for C as well as C++, while the part that implements RendImp, SoundImp and InputImp is C++ only.
// There, stub classes override the interfaces, size checks guard their layout, and a last function
// creates the stubs and calls them through base pointers. Everything is static or in an unnamed
// namespace, so two translation units can include the header without clashing symbols.
static void kd_contract_touch_table(KdTable* kd, FileHandle* file, Sound* sound, ProgramEvent event,
                                    const ProgramParameters* parameters) {
  // This must stay an array: sizeof buffer then gives GetPathEx the full 16 bytes, where a pointer
  // would give only 4 or 8.
  char buffer[16];
  kd->Print("%d", 1);
  kd->PrintEx(KD_LOG_ERROR, "%s", "x");
  kd->Sleep(1);
  (void)kd->GetCurrentThreadId();
  (void)kd->KD_CreateThread("worker", 0, 0, 0);
  kd->SetCursor("ARROW");
  (void)kd->KD_CreateDirectory("user://a");
  (void)kd->KD_DeleteFile("user://a/b");
  (void)kd->OpenFile("res://a", "rb");
  (void)kd->ReadFile(buffer, 1, 1, file);
  (void)kd->WriteFile(buffer, 1, 1, file);
  (void)kd->SeekFileAlias(file, 0, KD_SEEK_SET);
  (void)kd->TellFileAlias(file);
  (void)kd->GetPath(KD_TARGET_SHARED_USER_DATA, "logs/%d", 1);
  (void)kd->GetPathEx(buffer, (int32_t)sizeof buffer, KD_TARGET_PROGRAM, "%s", "x");
  (void)kd->KD_LoadBitmap("ui/button", CACHE_GPUMEM);
  (void)kd->CreateBitmap("rt", 64, 64, KD_BITMAP_KIND_RENDER_TARGET);
  (void)kd->KD_PlaySound(sound, 1.0f, 0.0f, 1.0f);
  // The channel is a bare integer 1, so in C++ this stops compiling if the channel type becomes a
  // pointer.
  kd->FadeOutSound(1, 2.0f);
  kd->SetSoundVolume(1, 0.5f);
  (void)kd->IsSoundPlaying(1);
  (void)kd->GetKey(KEY_ESCAPE + KEY_DELETE + KEY_HELP + KEY_F12 + KEY_RALT + MENU);
  (void)kd->GetAxis(KD_POINTER_CODE(2, MOUSE_X) + MOUSE_WHEEL + ACCELEROMETER_Z + VOLUME_DOWN);
  // The result of KdSndPlay goes straight into KdSndFadeOut, so the channel type one returns must
  // be the type the other takes.
  KdSndFadeOut(kd, KdSndPlay(kd, sound, 1.0f, 0.0f, 1.0f), 0.5f);
  (void)KdSndEffectMasterVolume(kd, KD_SND_QUERY);
  (void)KdPadSetRumble(kd, 0, 0.5f, 1.0f, 0.25f);
  (void)KdPadName(kd, KdPadEventPad(&event, 0));
  (void)kd->GetAxis(KD_PAD_CODE(1, KD_PAD_LEFT_X));
  kd->SetMusicLooping(1);
  kd->Unused110(1, 2.0, "three");
  kd->Unused112();
  kd->SetPerspective(0.1f, 0.5f, 1.0f);
  // Passing 1 compiles whether the parameter is bool or an integer; the exact type is checked by
  // the renderer stub's override below.
  kd->SetRenderStateb(RS_DEPTH_TEST, 1);
  (void)kd->RequestDisplayChange(*parameters);
  (void)kd->shaders->GetShader("!DOT3_DIRECTIONAL");
  (void)event.input.x;
  (void)event.ptr.args[0];
}

#ifdef __cplusplus
namespace {

// An override must match a virtual function's name, parameters and return type, so renaming or
// retyping one in RendImp stops the build here. A new pure virtual would leave this class
// abstract, and creating the object in kd_contract_touch_plugins would fail. Matching ignores
// position: the order of slots comes from RendImp, not from the order of the lines here.
struct ContractRendImp final : RendImp {
  bool IsSupported() override { return true; }
  bool IsThreadSafe() override { return false; }
  const char* GetName() override { return "contract"; }
  bool IsResolutionSupported(int32_t, int32_t) override { return true; }
  int32_t GetPixelOrder() override { return KD_PIXEL_ORDER_BGRA; }
  bool Init(KdTable*, EngineCore*, ProgramParameters*) override { return true; }
  bool ChangeDisplayMode(int32_t, int32_t, bool) override { return false; }
  void Shutdown() override {}
  void SetActive(bool) override {}
  bool SetRenderTarget(Bitmap*) override { return true; }
  // Reserved entries are overridden too, so dropping or retyping one is noticed like any other
  // change.
  bool Reserved10(void*) override { return false; }
  bool CreateRenderTarget(Bitmap*) override { return true; }
  bool UploadBitmap(Bitmap*) override { return true; }
  void ReleaseHardwareData(BitmapHardwareData*) override {}
  bool PrepareShader(Shader*) override { return true; }
  void ReleaseShader(Shader*) override {}
  void SetShader(Shader*) override {}
  // The value is an untyped pointer, so the compiler checks the signature but not the data a
  // caller passes.
  void SetShaderParameter(Shader*, int32_t, const void*) override {}
  void SetShaderTexture(int32_t, Bitmap*) override {}
  void DrawShaderQuad(Bitmap*, const RenderVertex*) override {}
  void BeginFrame(int32_t) override {}
  void EndFrame() override {}
  void Flush() override {}
  void Clear(float, float, float) override {}
  void ClearDepth(float) override {}
  void SetTransform(const float*) override {}
  bool SetClipRect(int32_t, int32_t, int32_t, int32_t) override { return true; }
  void SetBlendMode(int32_t) override {}
  void SetFilterMode(int32_t) override {}
  void DrawQuad(Bitmap*, const RenderVertex*) override {}
  void DrawColorQuad(const RenderVertex*) override {}
  void DrawLine(float, float, float, float) override {}
  bool SetEngineInterface(KdTable*) override { return true; }
  const char* ExtensionCall(const char*, const char*) override { return nullptr; }
  void Reserved34() override {}
  void Reserved35() override {}
  void SetPerspective(float, float, float) override {}
  // Indices are 16 bits wide, so they can name vertices 0 to 65535 and no more.
  void DrawIndexedTriangles(Bitmap*, const RenderVertex*, int32_t, const uint16_t*, int32_t) override {}
  void SetRenderStateb(int32_t, bool) override {}
  void SetRenderStatef(int32_t, float) override {}
  void SetRenderStatei(int32_t, int32_t) override {}
  void ResetRenderStates() override {}
  void ResetViewport() override {}
  void ApplyShaderConstants(Shader*) override {}
};

struct ContractSoundImp final : SoundImp {
  bool IsSupported() override { return true; }
  const char* GetName() override { return "contract"; }
  bool Init(EngineCore*, ProgramParameters*) override { return true; }
  void Shutdown() override {}
  bool LoadSoundFile(Sound*, const char*) override { return true; }
  void ReleaseSoundData(Sound*) override {}
  int32_t Op6(float) override { return 0; }
  // The KD_ prefix keeps this clear of the PlaySound macro, which would otherwise turn the name
  // into PlaySoundA or PlaySoundW only where the Windows headers came first.
  KdSoundChannel KD_PlaySound(Sound*, float, float, float) override { return 0; }
  void Op8(KdSoundChannel) override {}
  // Op9 to Op13 share one signature, so only their names tell them apart to the compiler.
  void Op9(KdSoundChannel, float) override {}
  void Op10(KdSoundChannel, float) override {}
  void Op11(KdSoundChannel, float) override {}
  void Op12(KdSoundChannel, float) override {}
  void Op13(KdSoundChannel, float) override {}
  bool Op14(KdSoundChannel) override { return false; }
  int32_t Op15(KdSoundChannel) override { return 0; }
  void Op16(KdSoundChannel, float, float) override {}
  void PlayMusic(Sound*, float, float) override {}
  bool StopMusic(float) override { return false; }
  int32_t Op19(float) override { return 0; }
  Sound* GetPlayingMusic() override { return nullptr; }
  void SlideMusicVolume(float, float) override {}
  void Op22(float) override {}
  void BeginFrame() override {}
  void EndFrame() override {}
  int32_t Op25(float, float) override { return 0; }
  void Op26(float) override {}
  bool Op27(float) override { return true; }
  int32_t Op28(float, float, float, float, float) override { return 0; }
};

struct ContractInputImp final : InputImp {
  bool IsSupported() override { return true; }
  void Reserved1() override {}
  bool Init(EngineCore*) override { return true; }
  void Shutdown() override {}
  void SetActive(bool) override {}
  void BeginFrame() override {}
  void EndFrame() override {}
  void Reserved7() override {}
  // Unlike the renderer's ExtensionCall, this one takes a writable void pointer and returns an
  // integer.
  int32_t ExtensionCall(const char*, void*) override { return 0; }
};

// A plug-in object is exactly its table pointer: no hidden members, no destructor slot to fill.
static_assert(sizeof(ContractRendImp) == sizeof(void*), "RendImp carries only its table");
// The stub adds no fields, so its size is the interface's own. One int32_t member in SoundImp
// would raise it from 4 to 8 bytes in a 32-bit build, or from 8 to 16 in a 64-bit one.
static_assert(sizeof(ContractSoundImp) == sizeof(void*), "SoundImp carries only its table");
static_assert(sizeof(ContractInputImp) == sizeof(void*), "InputImp carries only its table");

}  // namespace

// Creating the objects proves that no pure virtual is left without a body. Calls go through base
// pointers, as a host would make them, and the null arguments are harmless because the stubs
// ignore their parameters. The objects are static, so nothing has to be deleted through an
// interface pointer.
static void kd_contract_touch_plugins() {
  static ContractRendImp rend;
  static ContractSoundImp sound;
  static ContractInputImp input;
  RendImp* r = &rend;
  SoundImp* s = &sound;
  InputImp* i = &input;
  (void)r->UploadBitmap(nullptr);
  (void)s->KD_PlaySound(nullptr, 1.0f, 0.0f, 1.0f);
  (void)i->ExtensionCall("x", nullptr);
}
#endif

#endif
