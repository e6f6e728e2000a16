// The device's life: creation in Init, presenting and lost-device recovery in EndFrame, the display
// modes offered to the host and the program, and the release at Shutdown.
#include <string.h>

#include "gfx_d3d8/projection.h"
#include "gfx_d3d8/rendimp_d3d8.h"

namespace gfx_d3d8 {

namespace {

constexpr UINT kAdapter = D3DADAPTER_DEFAULT;
// The wait after a failed Reset keeps the frame loop from spinning while the device cannot be
// reset yet.
constexpr int32_t kResetRetryDelayMs = 50;

// Bounds the stored count to 0..KD_MAX_BITMAPS, so the loops in RecoverLostDevice run over no
// entries without a core or with a negative count, and never past the maximum.
int32_t BitmapTableCount(const EngineCore* core) {
  if (!core) return 0;
  const int32_t count = core->bitmap_count;
  return count < 0 ? 0 : (count > KD_MAX_BITMAPS ? KD_MAX_BITMAPS : count);
}

// An entry without a name is passed over even when its flag is set; the redraw loop also relies on
// this, as it prints the name.
bool IsRenderTargetBitmap(const Bitmap& bitmap) {
  return bitmap.name && (bitmap.flags & KD_BITMAP_RENDER_TARGET);
}

}  // namespace

// Creates the Direct3D object on first need and keeps it until Shutdown, so IsResolutionSupported
// works before Init. After a failure the pointer stays null and the next call tries again.
bool RendImpD3D8::EnsureDirect3D() {
  if (!d3d_ && create_direct3d_) d3d_ = create_direct3d_(D3D_SDK_VERSION);
  return d3d_ != nullptr;
}

// The screen record wins once there is one, since Init stores the size in use there; before that
// the program parameters decide, and with neither the size is 0.
int32_t RendImpD3D8::BackBufferWidth() const {
  if (core_ && core_->screen) return core_->screen->native_width;
  return parameters_ ? parameters_->width : 0;
}

int32_t RendImpD3D8::BackBufferHeight() const {
  if (core_ && core_->screen) return core_->screen->native_height;
  return parameters_ ? parameters_->height : 0;
}

// Without a program or a handler the answer is 0, which Init reads as "keep the parameters as they
// are".
int32_t RendImpD3D8::SendEvent(const ProgramEvent& event) const {
  if (!core_ || !core_->program || !core_->program->OnEvent) return 0;
  return core_->program->OnEvent(event);
}

// Uses device_ unchecked, so callers test it first. World and view go back to identity on each
// call: a matrix given to SetTransform lasts only until the next projection change, for example by
// BeginFrame or ResetViewport.
void RendImpD3D8::SetProjection(float width, float height, float origin_x, float origin_y) {
  ProjectionInput input = {width, height, origin_x, origin_y, near_plane_, eye_depth_, far_plane_};
  D3DMATRIX projection;
  BuildProjection(input, &projection.m[0][0]);
  D3DMATRIX identity = {};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetTransform(D3DTS_VIEW, &identity);
  device_->SetTransform(D3DTS_WORLD, &identity);
}

void RendImpD3D8::SetTargetProjection() {
  SetProjection(static_cast<float>(TargetWidth()), static_cast<float>(TargetHeight()), 0.0f, 0.0f);
}

int32_t RendImpD3D8::TargetWidth() const {
  return current_target_ ? current_target_->hw.texture_width : BackBufferWidth();
}

int32_t RendImpD3D8::TargetHeight() const {
  return current_target_ ? current_target_->hw.texture_height : BackBufferHeight();
}

void RendImpD3D8::ForgetDrawingState() {
  // Direct3D drops its texture bindings with the device or a reset; a cache that still named them
  // would skip binding a new texture created at a reused address.
  batch_count_ = 0;
  for (IDirect3DBaseTexture8*& texture : stage_textures_) texture = nullptr;
  clip_empty_ = false;
}

// Looks for an exact size among the modes whose format counts and stops at the first match. It is
// also false when Direct3D itself cannot be created.
bool RendImpD3D8::IsResolutionSupported(int32_t width, int32_t height) {
  if (!EnsureDirect3D()) return false;
  const UINT count = d3d_->GetAdapterModeCount(kAdapter);
  Print("Listing %d modes.\n", static_cast<int32_t>(count));
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode;
    if (FAILED(d3d_->EnumAdapterModes(kAdapter, i, &mode)) || !ModeFormatCounts(mode.Format)) continue;
    Print("Res %dx%d\n", static_cast<int32_t>(mode.Width), static_cast<int32_t>(mode.Height));
    if (static_cast<int32_t>(mode.Width) == width && static_cast<int32_t>(mode.Height) == height) return true;
  }
  return false;
}

// Answers null until the Direct3D object exists, as it does not create it. "Screenshot" is passed
// on with its parameter, null included, while "Display" needs "GetResolutions". The list returned
// lies in mode_list_ and is overwritten by the next such request, so a caller that keeps it must
// copy it.
const char* RendImpD3D8::ExtensionCall(const char* name, const char* parameter) {
  if (d3d_ && name && strcmp(name, "Screenshot") == 0) return RequestScreenshot(parameter);
  if (!d3d_ || !name || !parameter || strcmp(name, "Display") != 0 || strcmp(parameter, "GetResolutions") != 0) {
    return nullptr;
  }
  mode_list_.Clear();
  UINT last_width = 0, last_height = 0;
  const UINT count = d3d_->GetAdapterModeCount(kAdapter);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode;
    if (FAILED(d3d_->EnumAdapterModes(kAdapter, i, &mode)) || !ModeFormatCounts(mode.Format)) continue;
    // Only drops repeats that follow each other, such as 800x600 at two rates in a row; repeats
    // further apart are caught by ModeList::Add.
    if (mode.Width == last_width && mode.Height == last_height) continue;  // another refresh rate
    last_width = mode.Width;
    last_height = mode.Height;
    // Add returns true for a size already listed, so false means the buffer has no room and the
    // rest is left out.
    if (!mode_list_.Add(static_cast<int32_t>(mode.Width), static_cast<int32_t>(mode.Height))) break;
  }
  return mode_list_.Text();
}

bool RendImpD3D8::Init(KdTable* kd, EngineCore* core, ProgramParameters* parameters) {
  // Cleared before the first early return, so that a failed Init leaves the drawing methods
  // refusing work.
  device_ok_ = false;
  kd_ = kd;
  core_ = core;
  parameters_ = parameters;
  if (!core || !parameters) return false;
  core->renderer_started = 1;
  window_ = static_cast<HWND>(core->window);
  // Init normally follows Shutdown; a device left open would otherwise leak with its surfaces.
  ReleaseDevice();
  ForgetDrawingState();
  current_target_ = nullptr;
  if (!EnsureDirect3D()) return false;

  // The program may choose another resolution before the device is built. A non-zero answer means
  // that its own parameters now hold the size and window mode to use; they are copied before the
  // presentation parameters are filled from them.
  if (core->program) {
    ProgramEvent event = {};
    event.type = KD_EVENT_NAMED;
    event.ptr.args[0] = const_cast<char*>(KD_EVENT_NAME_RESOLUTION_CHANGE);
    event.ptr.args[3] = kd;
    if (SendEvent(event) != 0) {
      parameters->width = core->program->parameters.width;
      parameters->height = core->program->parameters.height;
      parameters->windowed = core->program->parameters.windowed;
    }
  }

  D3DPRESENT_PARAMETERS& pp = presentation_;
  pp = D3DPRESENT_PARAMETERS();
  // Windowed devices take the window's client size.
  pp.BackBufferWidth = parameters->windowed ? 0 : static_cast<UINT>(parameters->width);
  pp.BackBufferHeight = parameters->windowed ? 0 : static_cast<UINT>(parameters->height);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window_;
  pp.Windowed = parameters->windowed ? TRUE : FALSE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = 0;
  // Direct3D 8 requires the default (0) for both of these fields on a windowed device, so the same
  // values can serve both modes.
  pp.FullScreen_RefreshRateInHz = 0;
  pp.FullScreen_PresentationInterval = 0;

  // Direct3D writes the chosen sizes back; the kept copy stays as built so that a reset of a
  // windowed device follows the window again.
  D3DPRESENT_PARAMETERS creation = presentation_;
  if (FAILED(d3d_->CreateDevice(kAdapter, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &creation,
                                &device_))) {
    device_ = nullptr;
    PrintEx(KD_LOG_ERROR, "Direct3D8: Unable to CreateDevice.\n");
    return false;
  }
  // Must be set before ResetRenderStates, which returns at once while it is false.
  device_ok_ = true;
  PrintEx(KD_LOG_SYSTEM, "Direct3D8 initialization ok.");
  ResetRenderStates();
  if (core->screen) {
    core->screen->native_width = parameters->width;
    core->screen->native_height = parameters->height;
  }
  SetProjection(static_cast<float>(parameters->width), static_cast<float>(parameters->height), 0.0f, 0.0f);
  // GetRenderTarget adds a reference to the surface. It has to be given back before a Reset and
  // before the device is released; when the call fails, the null pointer makes those places skip
  // it.
  if (FAILED(device_->GetRenderTarget(&back_buffer_))) back_buffer_ = nullptr;
  if (window_) {
    SetFocus(window_);
    SetForegroundWindow(window_);
  }
  return true;
}

void RendImpD3D8::BeginFrame(int32_t) {
  // Both stereo passes draw the same way.
  if (device_ok_ && device_) SetTargetProjection();
}

void RendImpD3D8::EndFrame() {
  // Quads still waiting in the batch belong to this frame and must reach the back buffer before it
  // is presented.
  Flush();
  if (!device_) return;
  // With D3DSWAPEFFECT_DISCARD the back buffer's contents are undefined after Present, so whatever
  // needs the finished frame has to run before it.
  SaveRequestedScreenshot();
  if (SUCCEEDED(device_->Present(nullptr, nullptr, nullptr, nullptr))) return;
  // A device that is merely lost is tried again next frame; meanwhile BeginScene fails and
  // nothing is drawn.
  if (device_->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) return;
  RecoverLostDevice();
}

// Runs when the device reports that it can be reset: everything that blocks Reset is released, the
// device is reset, then states, targets and their contents are rebuilt in that order. If Reset
// fails, device_ok_ stays false, and a later EndFrame whose Present fails the same way comes back
// here.
void RendImpD3D8::RecoverLostDevice() {
  // The flag is still true only on the first attempt after a loss, so repeated attempts do not
  // fill the log.
  if (device_ok_) PrintEx(KD_LOG_SYSTEM, "D3D Device lost. Not rendering until properly reset.\n");
  device_ok_ = false;
  // Reset refuses while a default-pool texture is still in use: go back to the back buffer and
  // drop every stage binding before the render-target textures are released.
  if (current_target_ && back_buffer_) device_->SetRenderTarget(back_buffer_, nullptr);
  current_target_ = nullptr;
  for (DWORD stage = 0; stage < kTextureStages; ++stage) device_->SetTexture(stage, nullptr);
  ForgetDrawingState();
  if (back_buffer_) {
    back_buffer_->Release();
    back_buffer_ = nullptr;  // a failed reset comes back here and must not release it again
  }
  const int32_t bitmap_count = BitmapTableCount(core_);
  for (int32_t i = 0; i < bitmap_count; ++i) {
    Bitmap& bitmap = core_->bitmaps[i];
    // Only render targets are released here and rebuilt below; other bitmaps keep their hardware
    // data through the reset.
    if (IsRenderTargetBitmap(bitmap)) ReleaseHardwareData(&bitmap.hw);
  }
  D3DPRESENT_PARAMETERS pp = presentation_;
  if (FAILED(device_->Reset(&pp))) {
    if (kd_ && kd_->Sleep) kd_->Sleep(kResetRetryDelayMs);
    return;
  }
  device_ok_ = true;
  ResetRenderStates();
  if (FAILED(device_->GetRenderTarget(&back_buffer_))) back_buffer_ = nullptr;
  SetTargetProjection();
  Print("Regenerating render targets...\n");
  // All targets are created before the program is asked to redraw the first one, so a redraw that
  // uses another target as its source does not meet one still waiting to be created.
  for (int32_t i = 0; i < bitmap_count; ++i) {
    Bitmap& bitmap = core_->bitmaps[i];
    if (IsRenderTargetBitmap(bitmap)) CreateRenderTarget(&bitmap);
  }
  for (int32_t i = 0; i < bitmap_count; ++i) {
    Bitmap& bitmap = core_->bitmaps[i];
    if (!IsRenderTargetBitmap(bitmap)) continue;
    Print("Regenerating '%s'..\n", bitmap.name);
    ProgramEvent event = {};
    event.type = KD_EVENT_REDRAW_TARGET;
    event.ptr.args[0] = &bitmap;
    SendEvent(event);
  }
  PrintEx(KD_LOG_SYSTEM, "D3D Device reset ok.\n");
}

// Release returns the references that remain. Anything above 0 means another holder still keeps
// the object alive; this is only logged. The object must not be null.
void RendImpD3D8::ReleaseReporting(IUnknown* object, const char* what) const {
  const ULONG count = object->Release();
  if (count != 0) {
    PrintEx(KD_LOG_ERROR, "D3D8 %s reference count %d on shutdown. Should be zero.\n", what,
            static_cast<int32_t>(count));
  }
}

// The back buffer goes first because a surface can hold a reference to its device, which would
// then report a count above zero. Clearing the pointers makes a second call harmless, as when Init
// follows Shutdown.
void RendImpD3D8::ReleaseDevice() {
  if (back_buffer_) ReleaseReporting(back_buffer_, "RT Surface");
  back_buffer_ = nullptr;
  device_ok_ = false;
  if (device_) ReleaseReporting(device_, "pd3dDevice");
  device_ = nullptr;
}

void RendImpD3D8::Shutdown() {
  Print("RendImpD3D8::Shutdown..\n");
  ReleaseDevice();
  // Released after the device, which holds a reference to the Direct3D object that created it.
  if (d3d_) ReleaseReporting(d3d_, "pD3D");
  d3d_ = nullptr;
  ForgetDrawingState();
  current_target_ = nullptr;
}

}  // namespace gfx_d3d8
