// Device state: transforms and clipping, clears, blend and filter modes, the render states the
// program may set, the default state, and the fixed-function shaders behind the shader table.
#include <math.h>
#include <string.h>

#include "gfx_d3d8/rendimp_d3d8.h"

namespace gfx_d3d8 {

namespace {

// Must match RenderVertex: position (12 bytes), colour (4) and one texture coordinate pair (8)
// make the 24 bytes that the draws use as stride.
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Counts 32-bit slots, whatever type a value has; SetShaderParameter checks its index against it.
constexpr int32_t kShaderParameterCount = static_cast<int32_t>(sizeof(Shader::parameters) / sizeof(uint32_t));

// The low byte of the truncated value, as a colour channel.
uint32_t ChannelByte(float value) {
  const float scaled = value * 255.0f;
  // 2147483520 is the largest float below 2^31, so the cast to int cannot overflow.
  if (!(fabsf(scaled) < 2147483520.0f)) return 0;  // NaN or beyond any int: nothing sensible
  // Values outside 0..1 wrap instead of being clamped: 0.5 gives 127, but 2.0 gives 510, whose low
  // byte is 254.
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

// A direction component from -1 to 1 as 1 to 255 (the dot-product stage reads 128 as zero).
uint32_t SignedChannelByte(float value) {
  const float scaled = value * 127.0f + 128.0f;
  // Written as a negated test so that NaN also ends as 0. Unlike ChannelByte this one clamps: -1.5
  // gives 0 and 2 gives 255.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// Stage 0 multiplies texture and vertex colour (and alpha); later stages are off.
void UseModulateStages(IDirect3DDevice8* device) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // A disabled colour operation ends the stage cascade, so later stages need no change. This also
  // undoes the second stage that SetShader turns on for the dot-product shader.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

struct BlendFactors {
  D3DBLEND source, destination;
};

bool BlendFactorsOf(int32_t mode, BlendFactors* factors) {
  switch (mode) {
    case BLEND_ALPHA: *factors = {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}; return true;
    case BLEND_ADD: *factors = {D3DBLEND_SRCALPHA, D3DBLEND_ONE}; return true;
    case BLEND_MULTIPLY: *factors = {D3DBLEND_DESTCOLOR, D3DBLEND_INVSRCALPHA}; return true;
    case BLEND_MULTIPLY_ADD: *factors = {D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA}; return true;
    default: return false;
  }
}

}  // namespace

void RendImpD3D8::SetTransform(const float* matrix16) {
  if (!device_ok_ || !device_ || !matrix16) return;
  // Device state applies when a draw is issued, so quads already in the batch must go out under
  // the old matrix. The other setters here flush first for the same reason.
  Flush();
  // The host's matrices are for column vectors; the device multiplies row vectors.
  for (int row = 0; row < 4; ++row) {
    // Row and column change places: a translation at matrix16[3], [7] and [11] lands in m[3][0] to
    // m[3][2], where row vectors need it.
    for (int column = 0; column < 4; ++column) world_.m[row][column] = matrix16[4 * column + row];
  }
  device_->SetTransform(D3DTS_WORLD, &world_);
}

// The values are kept even without a device, so that the projection Init sets up uses them.
void RendImpD3D8::SetPerspective(float near_plane, float eye_depth, float far_plane) {
  near_plane_ = near_plane;
  eye_depth_ = eye_depth;
  far_plane_ = far_plane;
  if (device_ok_ && device_) SetTargetProjection();
}

// Returns true only when the rectangle covers the whole back buffer and the full viewport is
// restored. False covers the rest: a smaller clip that was applied, an empty one, or no device.
bool RendImpD3D8::SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  Flush();
  if (x <= 0 && y <= 0 && width >= BackBufferWidth() && height >= BackBufferHeight()) {
    ResetViewport();
    return true;
  }
  if (!device_ok_ || !device_) return false;
  // Clamp to what is drawn into: a viewport outside the target is refused by the device.
  const int32_t limit_width = current_target_ ? TargetWidth() : (parameters_ ? parameters_->width : BackBufferWidth());
  const int32_t limit_height =
      current_target_ ? TargetHeight() : (parameters_ ? parameters_->height : BackBufferHeight());
  x = x < 0 ? 0 : (x > limit_width ? limit_width : x);
  y = y < 0 ? 0 : (y > limit_height ? limit_height : y);
  // With a limit of 800, x = 700 and width = 200 leave 100 pixels; x = 900 is moved to 800 and
  // leaves 0, an empty clip. Subtracting from the limit avoids the overflow that x + width could
  // have.
  if (width > limit_width - x) width = limit_width - x;
  if (height > limit_height - y) height = limit_height - y;
  if (width <= 0 || height <= 0) {
    // Nothing of the target is left: draw nothing until the clip changes.
    clip_empty_ = true;
    return false;
  }
  clip_empty_ = false;
  D3DVIEWPORT8 viewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                           static_cast<DWORD>(height), 0.0f, 1.0f};
  device_->SetViewport(&viewport);
  // The origin keeps coordinates counting from the target's corner, not the clip's. For x = 200
  // and width = 100, a vertex at 250 and eye depth lands at 5 - 5.01 = -0.01: the middle of the
  // region, less the half-pixel shift.
  SetProjection(static_cast<float>(width), static_cast<float>(height), static_cast<float>(x), static_cast<float>(y));
  return false;
}

void RendImpD3D8::ResetViewport() {
  Flush();
  if (!device_ok_ || !device_) return;
  // The full viewport ends an empty clip, so drawing can go on. Viewport and projection are set
  // together because the projection is built for the viewport's size.
  clip_empty_ = false;
  D3DVIEWPORT8 viewport = {0, 0, static_cast<DWORD>(TargetWidth()), static_cast<DWORD>(TargetHeight()), 0.0f, 1.0f};
  device_->SetViewport(&viewport);
  SetTargetProjection();
}

// A clear acts on the viewport, which still holds the last clip with an area; after a clip with
// none it must touch nothing, like the draws.
void RendImpD3D8::Clear(float red, float green, float blue) {
  if (!IsDrawingPossible()) return;
  Flush();
  // Clear(1, 0.5, 0) gives 0xFFFF7F00. Depth is left alone; ClearDepth handles it.
  const D3DCOLOR colour = 0xFF000000u | ChannelByte(red) << 16 | ChannelByte(green) << 8 | ChannelByte(blue);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
}

void RendImpD3D8::ClearDepth(float depth) {
  if (!IsDrawingPossible()) return;
  Flush();
  // The colour is ignored with only the depth flag set. As the depth test is less-or-equal, a
  // clear to 1 lets everything in the depth range pass.
  device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, depth, 0);
}

void RendImpD3D8::SetBlendMode(int32_t mode) {
  // core_->blend_mode doubles as the cache of the device's mode. Setting the same mode again
  // returns before the flush, so the batch can keep growing.
  if (!device_ok_ || !device_ || !core_ || mode == core_->blend_mode) return;
  Flush();
  BlendFactors factors;
  // A mode without factors leaves the old ones in the device, but it is still recorded below as
  // the current mode.
  if (BlendFactorsOf(mode, &factors)) {
    device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device_->SetRenderState(D3DRS_SRCBLEND, factors.source);
    device_->SetRenderState(D3DRS_DESTBLEND, factors.destination);
  }
  const int32_t previous = core_->blend_mode;
  // Blending is switched only on a change from or to BLEND_NONE; moves between other modes need
  // just the new factors.
  if (previous == BLEND_NONE && mode != BLEND_NONE) device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  if (previous != BLEND_NONE && mode == BLEND_NONE) device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  core_->blend_mode = mode;
}

void RendImpD3D8::SetFilterMode(int32_t mode) {
  if (!device_ok_ || !device_ || !core_ || mode == core_->filter_mode) return;
  Flush();
  // Any other mode leaves the filters as they are but is still recorded as current.
  if (mode == FILTER_POINT || mode == FILTER_LINEAR) {
    const DWORD filter = mode == FILTER_POINT ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
  }
  core_->filter_mode = mode;
}

void RendImpD3D8::SetRenderStateb(int32_t id, bool value) {
  Flush();
  const bool device = device_ok_ && device_;
  if (id == RS_DEPTH_TEST) {
    // Remembered even without a device: ResetRenderStates applies both depth members after a
    // creation or a reset, so the program's choice outlives a lost device.
    depth_test_ = value;
    if (device) device_->SetRenderState(D3DRS_ZENABLE, value ? 1 : 0);
  } else if (id == RS_DEPTH_WRITE) {
    depth_write_ = value;
    if (device) device_->SetRenderState(D3DRS_ZWRITEENABLE, value ? 1 : 0);
  } else {
    PrintPopup(KD_LOG_WARNING, "SetRenderStateb (%d, %s) state not supported with this method.", id,
               value ? "true" : "false");
  }
}

void RendImpD3D8::SetRenderStatei(int32_t id, int32_t value) {
  Flush();
  // The range check keeps value a valid index into kCull, whose order has to follow the KD_CULL
  // constants. Without a device a valid value is accepted without a warning.
  if (id == RS_CULL_MODE && value >= KD_CULL_NONE && value <= KD_CULL_COUNTER_CLOCKWISE) {
    static const D3DCULL kCull[] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
    if (device_ok_ && device_) device_->SetRenderState(D3DRS_CULLMODE, kCull[value]);
    return;
  }
  PrintPopup(KD_LOG_WARNING, "SetRenderStatei (%d, %d) state not supported with this method.", id, value);
}

void RendImpD3D8::SetRenderStatef(int32_t id, float value) {
  PrintPopup(KD_LOG_WARNING, "SetRenderStatef (%d, %g) state not supported with this method.", id,
             static_cast<double>(value));
}

// Brings a new or freshly reset device to the state the draws expect, since neither keeps earlier
// settings. Init and RecoverLostDevice call it after setting device_ok_.
void RendImpD3D8::ResetRenderStates() {
  if (!device_ok_ || !device_) return;
  // Blend and filter go through the host so that its own notion of the modes follows; when the
  // host does not come back (no renderer registered yet), they are applied here.
  if (core_) {
    // The -1 is a marker: it makes the cached mode differ from the one requested, so the call is
    // not skipped as unchanged, and if it is still there afterwards the host did not call back.
    core_->blend_mode = -1;
    if (kd_ && kd_->SetBlendMode) kd_->SetBlendMode(BLEND_ALPHA);
    if (core_->blend_mode == -1) SetBlendMode(BLEND_ALPHA);
    core_->filter_mode = -1;
    if (kd_ && kd_->SetFilterMode) kd_->SetFilterMode(FILTER_LINEAR);
    if (core_->filter_mode == -1) SetFilterMode(FILTER_LINEAR);
  }
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_ZENABLE, depth_test_ ? 1 : 0);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, depth_write_ ? 1 : 0);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  // The cull mode is not held in a member like the depth states, so a reset returns it to no
  // culling.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  // SetBlendMode touches this state only around BLEND_NONE, so the default is set here outright.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The alpha test stays off; if it is turned on, reference 1 with greater-or-equal drops only
  // pixels whose alpha is 0.
  device_->SetRenderState(D3DRS_ALPHAREF, 1);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // Vertices carry one coordinate pair, while stage n reads set n by default. Pointing the stages
  // at set 0 lets the normal map and the colour texture share it.
  for (DWORD stage = 0; stage < 3; ++stage) device_->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  UseModulateStages(device_);
  // In Direct3D 8 a vertex format code passed here selects fixed-function vertex processing.
  device_->SetVertexShader(kVertexFormat);
}

// Sets the texture stages for the shader's type; a type not handled here leaves them as they were.
// Textures and constants come separately, through SetShaderTexture and ApplyShaderConstants.
void RendImpD3D8::SetShader(Shader* shader) {
  if (!device_ok_ || !device_ || !shader) return;
  Flush();
  if (kd_ && kd_->SetBlendMode) kd_->SetBlendMode(BLEND_ALPHA);
  if (shader->type == KD_SHADER_PLAIN) {
    UseModulateStages(device_);
  } else if (shader->type == KD_SHADER_DOT3_DIRECTIONAL) {
    // Stage 0 lights the normal map with the direction held in the texture factor; stage 1
    // multiplies by the colour texture.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // Alpha bypasses the normal map: this stage passes on the vertex alpha, and stage 1 multiplies
    // the colour texture's alpha by the vertex alpha.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
}

void RendImpD3D8::SetShaderParameter(Shader* shader, int32_t index, const void* value32) {
  if (!shader || !value32 || index < 0 || index >= kShaderParameterCount) return;
  // Makes the next DrawShaderQuad send the constants again, so a change reaches the device only
  // with that draw.
  shader->constants_applied = 0;
  // Copies the raw 32 bits, so a float keeps its bit pattern in the integer slot.
  memcpy(&shader->parameters[index], value32, sizeof(uint32_t));
}

void RendImpD3D8::SetShaderTexture(int32_t stage, Bitmap* bitmap) {
  if (!device_ok_ || !device_) return;
  // BindStageTexture ignores a stage out of range and flushes only when the texture really
  // changes.
  BindStageTexture(stage, TextureOf(bitmap));
}

void RendImpD3D8::ApplyShaderConstants(Shader* shader) {
  if (!device_ok_ || !device_ || !shader || shader->constants_applied) return;
  Flush();
  if (shader->type != KD_SHADER_DOT3_DIRECTIONAL) return;
  float direction[3];
  // The first three slots are read back as floats, the x, y and z of the direction.
  memcpy(direction, shader->parameters, sizeof direction);
  // The direction is packed like a normal-map texel, x in red, y in green and z in blue: (0, 0, 1)
  // becomes 128, 128, 255, so the factor is 0xFF8080FF.
  const D3DCOLOR factor = 0xFF000000u | SignedChannelByte(direction[0]) << 16 | SignedChannelByte(direction[1]) << 8 |
                          SignedChannelByte(direction[2]);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
}

}  // namespace gfx_d3d8
