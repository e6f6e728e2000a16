/*
 * gfx_msvc.dll: a render plug-in built by clang for the MSVC object convention with no C runtime,
 * as a game maker's own renderer would be. It draws nothing: it records every call the host makes
 * (tag "gfx", see no_crt.h) with its arguments, answers the way the host needs to run (Init writes
 * the back-buffer size into the ScreenInfo, uploads fill the hardware data block), and reads the
 * host's EngineCore at raw offsets (core_offsets.h), recording what it finds:
 *   "gfx core-at-init ..."   in Init: kd, program, screen, display and requested sizes, markers
 *   "gfx core-in-frame ..."  in the first BeginFrame: plug-in pointers, library names, folders,
 *                            the window, the input states the game set
 * and, per call, the bitmap's place in the host's bitmap table, the current colour word (DrawLine)
 * and the current shader (DrawShaderQuad).
 */
#include <kalde/kalde.h>

#include "core_offsets.h"
#include "no_crt.h"

namespace {

using msvc_abi::CoreView;
using msvc_abi::kCore;
using msvc_abi::Line;
using msvc_abi::Write;

// The input codes the fixture game sets through kd before drawing (msvc_game.cpp).
const int32_t kGameKeyCode = 1500;
// Must stay equal to the axis code the game passes to SetAxis, since RecordCoreInFrame uses it to
// pick the slot it reads from the core.
const int32_t kGameAxisCode = 1501;

// A null bitmap and a bitmap without a name give different words, so the record tells them apart
// and callers may pass null.
const char* NameOf(const Bitmap* bitmap) { return bitmap ? (bitmap->name ? bitmap->name : "(unnamed)") : "null"; }
const char* NameOf(const Shader* shader) { return shader ? (shader->name ? shader->name : "(unnamed)") : "null"; }

// Starts a record; callers append the arguments and hand the finished line to Write.
Line Call(const char* op) { return Line("gfx ", op); }

// Appends each vertex as x,y,z,colour,u,v with a space before it. A null array appends " null"
// whatever the count, and a count of zero or less appends nothing. The same line is returned so
// that the call can sit inside Write.
Line& Vertices(Line& line, const RenderVertex* vertices, int32_t count) {
  if (!vertices) return line << " null";
  for (int32_t i = 0; i < count; ++i) {
    const RenderVertex& v = vertices[i];
    line << " ";
    line.Float(v.x) << ",";
    line.Float(v.y) << ",";
    line.Float(v.z) << ",";
    line.Hex(v.color) << ",";
    line.Float(v.u) << ",";
    line.Float(v.v);
  }
  return line;
}

// Doubles from 1 until the value fits: 100 gives 128, while 64 stays 64. Zero and negative values
// give 1, so MakeTexture never divides by zero, and the limit of 1 << 30 stops the shift before it
// overflows.
int32_t NextPowerOfTwo(int32_t value) {
  int32_t size = 1;
  while (size < value && size < (1 << 30)) size <<= 1;
  return size;
}

// Besides recording, the object keeps a little state. Init supplies the kd table and the core
// view, device_open_ is true from a successful Init until Shutdown and decides whether textures
// can be made, and two counters number the textures and the frames.
class MsvcRenderer final : public RendImp {
 public:
  // The comma operator runs Record first, drops its void result and returns the value after it.
  // The other one-line answers below work the same way.
  bool IsSupported() override { return Record("IsSupported"), true; }
  bool IsThreadSafe() override { return Record("IsThreadSafe"), false; }
  const char* GetName() override { return Record("GetName"), "MSVC recording renderer"; }

  bool IsResolutionSupported(int32_t width, int32_t height) override {
    Line line = Call("IsResolutionSupported ");
    line.Int(width) << " ";
    Write(line.Int(height));
    // Accepts only the size that the fixture game requests in its parameters.
    return width == 640 && height == 480;
  }

  int32_t GetPixelOrder() override { return Record("GetPixelOrder"), KD_PIXEL_ORDER_BGRA; }

  // The arguments are recorded before they are checked, so a refused call still leaves its line.
  // Both pointers are stored even when the call then fails, but the device opens only at the end.
  bool Init(KdTable* kd, EngineCore* core, ProgramParameters* parameters) override {
    Line line = Call("Init kd=");
    line.Pointer(kd) << " core=";
    line.Pointer(core);
    AppendParameters(line, parameters);
    Write(line);
    kd_ = kd;
    core_ = CoreView(core);
    if (!core_.Valid() || !parameters) return false;
    // Written as a single byte so that the bytes next to the flag in the host's record stay
    // untouched.
    core_.Write<uint8_t>(kCore.renderer_started, 1);
    RecordCoreAtInit();
    // The core holds a pointer to the ScreenInfo, not the structure itself, so the pointer is read
    // first and the sizes are written through it.
    ScreenInfo* screen = core_.Read<ScreenInfo*>(kCore.screen);
    if (screen) {
      screen->native_width = parameters->width;
      screen->native_height = parameters->height;
    }
    device_open_ = true;
    return true;
  }

  bool ChangeDisplayMode(int32_t width, int32_t height, bool windowed) override {
    Line line = Call("ChangeDisplayMode ");
    line.Int(width) << " ";
    Write(line.Int(height) << (windowed ? " windowed" : " fullscreen"));
    return true;
  }

  // Later uploads are still recorded but answer false. kd_ and core_ are kept, so calls after this
  // one still read the host's record.
  void Shutdown() override {
    Record("Shutdown");
    device_open_ = false;
  }

  void SetActive(bool active) override { Write(Call("SetActive ").Int(active ? 1 : 0)); }
  bool SetRenderTarget(Bitmap* target) override { return Write(Call("SetRenderTarget ").Name(NameOf(target))), true; }
  bool Reserved10(void*) override { return Record("Reserved10"), false; }
  bool CreateRenderTarget(Bitmap* bitmap) override { return MakeTexture("CreateRenderTarget", bitmap); }
  bool UploadBitmap(Bitmap* bitmap) override { return MakeTexture("UploadBitmap", bitmap); }

  // The line is written before the block is cleared because it reports the texture number.
  // Releasing the same block again finds ready at 0, records "texture 0 not-ready" and changes
  // nothing.
  void ReleaseHardwareData(BitmapHardwareData* hw) override {
    Line line = Call("ReleaseHardwareData");
    if (hw) {
      line << " texture ";
      // The texture field holds MakeTexture's counter value rather than an address, so casting it
      // back gives the number from the upload.
      line.Int(static_cast<int32_t>(reinterpret_cast<uintptr_t>(hw->texture)));
      if (!hw->ready) line << " not-ready";
    }
    Write(line);
    if (hw && hw->ready) {
      hw->ready = 0;
      hw->texture = nullptr;
    }
  }

  bool PrepareShader(Shader* shader) override {
    Line line = Call("PrepareShader ");
    line.Name(NameOf(shader)) << " ";
    Write(line.Int(shader ? shader->type : -1));
    return true;
  }
  void ReleaseShader(Shader* shader) override { Write(Call("ReleaseShader ").Name(NameOf(shader))); }
  void SetShader(Shader* shader) override { Write(Call("SetShader ").Name(NameOf(shader))); }
  // The value pointer is neither read nor recorded, only the shader and the index.
  void SetShaderParameter(Shader* shader, int32_t index, const void*) override {
    Line line = Call("SetShaderParameter ");
    line.Name(NameOf(shader)) << " ";
    Write(line.Int(index));
  }
  void SetShaderTexture(int32_t stage, Bitmap* bitmap) override {
    Line line = Call("SetShaderTexture ");
    line.Int(stage) << " ";
    Write(line.Name(NameOf(bitmap)));
  }

  // The shader to draw with is the one the core names as current.
  void DrawShaderQuad(Bitmap* bitmap, const RenderVertex* quad) override {
    Line line = Call("DrawShaderQuad ");
    line.Name(NameOf(bitmap)) << " current_shader=";
    // Read from the core on every call rather than remembered from SetShader; without a core the
    // line says null.
    line.Name(NameOf(core_.Valid() ? core_.Read<Shader*>(kCore.current_shader) : nullptr));
    Write(Vertices(line, quad, KD_QUAD_VERTEX_COUNT));
  }

  // The test uses the count from before the increment, so the core is dumped once in the object's
  // life, right after the first BeginFrame line. The dump does not check the view, so Init must
  // have received a core by then.
  void BeginFrame(int32_t eye) override {
    Write(Call("BeginFrame ").Int(eye));
    if (frames_++ == 0) RecordCoreInFrame();
  }
  void EndFrame() override { Record("EndFrame"); }
  void Flush() override { Record("Flush"); }

  void Clear(float red, float green, float blue) override {
    Line line = Call("Clear ");
    line.Float(red) << " ";
    line.Float(green) << " ";
    Write(line.Float(blue));
  }
  void ClearDepth(float depth) override { Write(Call("ClearDepth ").Float(depth)); }

  void SetTransform(const float* matrix16) override {
    Line line = Call("SetTransform");
    // The pointer is tested in the loop condition, so a null matrix leaves the bare call name.
    for (int i = 0; matrix16 && i < 16; ++i) (line << " ").Float(matrix16[i]);
    Write(line);
  }

  bool SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
    Line line = Call("SetClipRect ");
    line.Int(x) << " ";
    line.Int(y) << " ";
    line.Int(width) << " ";
    Write(line.Int(height));
    return true;
  }

  // The core's current modes are the renderer's to keep.
  void SetBlendMode(int32_t mode) override {
    Write(Call("SetBlendMode ").Int(mode));
    if (core_.Valid()) core_.Write<int32_t>(kCore.blend_mode, mode);
  }
  void SetFilterMode(int32_t mode) override {
    Write(Call("SetFilterMode ").Int(mode));
    if (core_.Valid()) core_.Write<int32_t>(kCore.filter_mode, mode);
  }

  void DrawQuad(Bitmap* bitmap, const RenderVertex* quad) override {
    Line line = Call("DrawQuad ");
    Write(Vertices(line.Name(NameOf(bitmap)), quad, KD_QUAD_VERTEX_COUNT));
  }
  void DrawColorQuad(const RenderVertex* quad) override {
    Line line = Call("DrawColorQuad");
    Write(Vertices(line, quad, KD_QUAD_VERTEX_COUNT));
  }

  // A line takes the core's colour word and the host's current depth (kd entry 119).
  void DrawLine(float x1, float y1, float x2, float y2) override {
    Line line = Call("DrawLine ");
    line.Float(x1) << " ";
    line.Float(y1) << " ";
    line.Float(x2) << " ";
    line.Float(y2) << " colour=";
    line.Hex(core_.Valid() ? core_.Read<uint32_t>(kCore.color_word) : 0) << " depth=";
    // A depth of -1 stands for no kd table or an empty GetDepth entry.
    Write(line.Float(kd_ && kd_->GetDepth ? kd_->GetDepth() : -1.0f));
  }

  // Replaces the table that DrawLine asks for the depth; the view of the core is unaffected.
  bool SetEngineInterface(KdTable* kd) override {
    Write(Call("SetEngineInterface kd=").Pointer(kd));
    kd_ = kd;
    return true;
  }

  // No extension is offered: the answer is null for every name.
  const char* ExtensionCall(const char* name, const char* parameter) override {
    Line line = Call("ExtensionCall ");
    line.Name(name) << " ";
    Write(line.Name(parameter));
    return nullptr;
  }

  void Reserved34() override { Record("Reserved34"); }
  void Reserved35() override { Record("Reserved35"); }

  void SetPerspective(float near_plane, float eye_depth, float far_plane) override {
    Line line = Call("SetPerspective ");
    line.Float(near_plane) << " ";
    line.Float(eye_depth) << " ";
    Write(line.Float(far_plane));
  }

  void DrawIndexedTriangles(Bitmap* bitmap, const RenderVertex* vertices, int32_t vertex_count,
                            const uint16_t* indices, int32_t index_count) override {
    Line line = Call("DrawIndexedTriangles ");
    line.Name(NameOf(bitmap)) << " ";
    line.Int(vertex_count) << " ";
    line.Int(index_count) << " indices";
    // The first index follows a space and the others a comma, so 0, 1 and 2 come out as "indices
    // 0,1,2". A null index array writes none.
    for (int32_t i = 0; indices && i < index_count; ++i) (line << (i ? "," : " ")).Int(indices[i]);
    line << " vertices";
    Write(Vertices(line, vertices, vertex_count));
  }

  void SetRenderStateb(int32_t id, bool value) override {
    Line line = Call("SetRenderStateb ");
    line.Int(id) << " ";
    Write(line.Int(value ? 1 : 0));
  }
  void SetRenderStatef(int32_t id, float value) override {
    Line line = Call("SetRenderStatef ");
    line.Int(id) << " ";
    Write(line.Float(value));
  }
  void SetRenderStatei(int32_t id, int32_t value) override {
    Line line = Call("SetRenderStatei ");
    line.Int(id) << " ";
    Write(line.Int(value));
  }
  void ResetRenderStates() override { Record("ResetRenderStates"); }
  void ResetViewport() override { Record("ResetViewport"); }
  void ApplyShaderConstants(Shader* shader) override { Write(Call("ApplyShaderConstants ").Name(NameOf(shader))); }

 private:
  static void Record(const char* op) { Write(Call(op)); }

  // Runs inside Init once the core is known to be present, and after the renderer_started byte has
  // been set.
  void RecordCoreAtInit() {
    Line line("gfx core-at-init kd=");
    line.Pointer(core_.Read<void*>(kCore.kd)) << " program=";
    line.Pointer(core_.Read<void*>(kCore.program)) << " screen=";
    line.Pointer(core_.Read<void*>(kCore.screen)) << " display=";
    line.Int(core_.Read<int32_t>(kCore.display_width)) << "x";
    line.Int(core_.Read<int32_t>(kCore.display_height)) << " requested=";
    line.Int(core_.Read<int32_t>(kCore.requested)) << "x";
    // The requested parameters lie inside the core record, so their fields are reached by adding
    // to its offset: in the 64-bit layout, height is at 0x70 + 4 = 0x74. The windowed flag after
    // it is read as one byte.
    line.Int(core_.Read<int32_t>(kCore.requested + 4)) << ",";
    line.Int(core_.Read<uint8_t>(kCore.requested + 8)) << " endianness=";
    line.Int(core_.Read<int32_t>(kCore.endianness)) << " toggle_key=";
    line.Int(core_.Read<int32_t>(kCore.console_toggle_key)) << " main_thread=";
    // The two thread ids stand side by side to show whether Init runs on the thread the core calls
    // its main one.
    line.Int(static_cast<int32_t>(core_.Read<uint32_t>(kCore.main_thread))) << " this_thread=";
    line.Int(static_cast<int32_t>(GetCurrentThreadId())) << " rendimp_library=";
    line.Name(core_.Read<const char*>(kCore.rendimp_library));
    Write(line);
  }

  void RecordCoreInFrame() {
    Line line("gfx core-in-frame self=");
    // Prints this object's address next to the renderer pointer held by the core, so the two can
    // be compared.
    line.Pointer(this) << " rendimp=";
    line.Pointer(core_.Read<void*>(kCore.rendimp)) << " soundimp=";
    line.Pointer(core_.Read<void*>(kCore.soundimp)) << " soundimp_library=";
    line.Name(core_.Read<const char*>(kCore.soundimp_library)) << " window=";
    line.Pointer(core_.Read<void*>(kCore.window)) << " developer_folder=";
    // The developer folder's field spans 32 bytes by the offsets, so 33 leaves room for a
    // terminator after a full field.
    char folder[33];
    // The folder text lies inside the record, so At supplies its address; the library names are
    // pointers and are read with Read instead.
    msvc_abi::CopyText(folder, sizeof folder, reinterpret_cast<const char*>(core_.At(kCore.developer_folder)));
    line << folder << " program_folder=";
    msvc_abi::CopyText(folder, sizeof folder, reinterpret_cast<const char*>(core_.At(kCore.program_folder)));
    line << folder << " key=";
    // Entries are four bytes wide, so key 1500 lies 6000 bytes into the table: 0x31270 + 0x1770 =
    // 0x329E0 in the 64-bit layout. The axis is found the same way but read as a float.
    line.Int(core_.Read<int32_t>(kCore.keys + 4 * kGameKeyCode)) << " axis=";
    line.Float(core_.Read<float>(kCore.axes + 4 * kGameAxisCode)) << " bitmap_count=";
    line.Int(core_.Read<int32_t>(kCore.bitmap_count)) << " sound_count=";
    line.Int(core_.Read<int32_t>(kCore.sound_count));
    Write(line);
  }

  // Records the upload or creation with the bitmap's place in the host's table and, with a device,
  // gives it a pretend power-of-two texture holding its pixels at the top left.
  bool MakeTexture(const char* op, Bitmap* bitmap) {
    // Counted before any check, so a refused call also uses up a number. Numbering starts at 1,
    // which keeps the first pretend texture from being null.
    int32_t texture = ++texture_count_;
    Line line = Call(op);
    line << " ";
    line.Name(NameOf(bitmap)) << " ";
    line.Int(bitmap ? bitmap->width : 0) << "x";
    line.Int(bitmap ? bitmap->height : 0) << " table=";
    // In the 64-bit layout records are 208 bytes, so a bitmap 416 bytes into the table is index 2
    // if the count exceeds 2. A pointer between records, or null, gives -1.
    line.Int(core_.Valid() ? core_.TableIndex(bitmap, kCore.bitmaps, kCore.bitmap_size, kCore.bitmap_count) : -1)
        << " pointer=";
    Write(line.Pointer(bitmap));
    if (!device_open_ || !bitmap) return false;
    // Only a zero source size is filled in, so one that is already set survives the upload.
    if (bitmap->source_width == 0) bitmap->source_width = bitmap->width;
    if (bitmap->source_height == 0) bitmap->source_height = bitmap->height;
    BitmapHardwareData& hw = bitmap->hw;
    hw.texture_width = NextPowerOfTwo(bitmap->width);
    hw.texture_height = NextPowerOfTwo(bitmap->height);
    hw.u0 = 0.0f;
    hw.v0 = 0.0f;
    // The pixels cover only part of the rounded-up texture, so the far edge is a fraction: a
    // 100x60 bitmap gets a 128x64 texture, with u1 = 0.78125 and v1 = 0.9375.
    hw.u1 = static_cast<float>(bitmap->width) / static_cast<float>(hw.texture_width);
    hw.v1 = static_cast<float>(bitmap->height) / static_cast<float>(hw.texture_height);
    // The number is stored as if it were a pointer and must never be dereferenced.
    hw.texture = reinterpret_cast<void*>(static_cast<uintptr_t>(texture));
    hw.ready = 1;
    return true;
  }

  KdTable* kd_ = nullptr;
  // Starts out empty, which is why methods that may run before Init ask Valid first.
  CoreView core_;
  bool device_open_ = false;
  int32_t texture_count_ = 0;
  int32_t frames_ = 0;
};

}  // namespace

// C linkage keeps the exported name free of C++ decoration, so it can be looked up by its plain
// name.
extern "C" __declspec(dllexport) RendImp* KALDE_RendImp_GetInterface(void) {
  return msvc_abi::TheObject<MsvcRenderer>("gfx GetInterface self=");
}
