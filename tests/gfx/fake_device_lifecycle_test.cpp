// Device creation, shutdown and the reference-count report, against the fake Direct3D 8.
#include "fake_device_fixture.h"

// Declared by hand with C linkage, so the signature has to be kept in step with the definition.
// The linker would not notice a changed return type, because a C name carries no types.
extern "C" RendImp* KALDE_RendImp_GetInterface(void);

namespace gfx_test {
namespace {

// ---- device lifecycle ------------------------------------------------------------------------

TEST_F(FakeDeviceTest, InitCreatesTheDeviceAndItsDefaultState) {
  // Calls host.Init directly, because Open would clear the messages and events checked further
  // down.
  ASSERT_TRUE(host.Init(&renderer, 800, 600, true));
  EXPECT_EQ(1, host.core->renderer_started);
  const D3DPRESENT_PARAMETERS& pp = world.created_with;
  EXPECT_EQ(0u, pp.BackBufferWidth);  // windowed: the window's client size
  EXPECT_EQ(0u, pp.BackBufferHeight);
  EXPECT_EQ(D3DFMT_X8R8G8B8, pp.BackBufferFormat);
  EXPECT_EQ(1u, pp.BackBufferCount);
  EXPECT_EQ(D3DMULTISAMPLE_NONE, pp.MultiSampleType);
  EXPECT_EQ(D3DSWAPEFFECT_DISCARD, pp.SwapEffect);
  EXPECT_TRUE(pp.Windowed);
  EXPECT_TRUE(pp.EnableAutoDepthStencil);
  EXPECT_EQ(D3DFMT_D16, pp.AutoDepthStencilFormat);
  EXPECT_EQ(0u, pp.Flags);
  EXPECT_EQ(0u, pp.FullScreen_RefreshRateInHz);
  EXPECT_EQ(0u, pp.FullScreen_PresentationInterval);
  EXPECT_EQ(static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING), world.behaviour_flags);
  EXPECT_EQ(800, host.screen.native_width);  // the host's size, even though Direct3D was given 0 x 0
  EXPECT_EQ(600, host.screen.native_height);

  // Starting up sends exactly one event. It carries the name first, then two nulls, then the
  // address of the host's interface table.
  ASSERT_EQ(1u, host.events.size());
  const ProgramEvent& event = host.events[0];
  EXPECT_EQ(KD_EVENT_NAMED, event.type);
  EXPECT_STREQ("RESOLUTION_CHANGE", static_cast<const char*>(event.ptr.args[0]));
  EXPECT_EQ(nullptr, event.ptr.args[1]);
  EXPECT_EQ(nullptr, event.ptr.args[2]);
  EXPECT_EQ(&host.kd, event.ptr.args[3]);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ("Direct3D8 initialization ok.", host.messages[0].text);
  EXPECT_EQ(KD_LOG_SYSTEM, host.messages[0].level);

  std::map<DWORD, DWORD>& rs = world.render_states;
  EXPECT_EQ(0u, rs[D3DRS_LIGHTING]);
  EXPECT_EQ(0u, rs[D3DRS_ZENABLE]);
  EXPECT_EQ(0u, rs[D3DRS_ZWRITEENABLE]);
  EXPECT_EQ(static_cast<DWORD>(D3DCMP_LESSEQUAL), rs[D3DRS_ZFUNC]);
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), rs[D3DRS_CULLMODE]);
  EXPECT_EQ(static_cast<DWORD>(D3DSHADE_GOURAUD), rs[D3DRS_SHADEMODE]);
  EXPECT_EQ(1u, rs[D3DRS_ALPHABLENDENABLE]);
  EXPECT_EQ(1u, rs[D3DRS_ALPHAREF]);
  EXPECT_EQ(0u, rs[D3DRS_ALPHATESTENABLE]);
  EXPECT_EQ(static_cast<DWORD>(D3DCMP_GREATEREQUAL), rs[D3DRS_ALPHAFUNC]);
  // This pair is what BLEND_ALPHA stands for on the device: a source alpha of 0.25 gives a quarter
  // of the source colour plus three quarters of what is already there.
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), rs[D3DRS_SRCBLEND]);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), rs[D3DRS_DESTBLEND]);
  EXPECT_EQ(static_cast<DWORD>(D3DBLENDOP_ADD), rs[D3DRS_BLENDOP]);
  std::map<DWORD, DWORD>* ts = world.stage_states;
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), ts[0][D3DTSS_MAGFILTER]);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), ts[0][D3DTSS_MINFILTER]);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), ts[0][D3DTSS_MIPFILTER]);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), ts[0][D3DTSS_COLOROP]);
  EXPECT_EQ(static_cast<DWORD>(D3DTA_TEXTURE), ts[0][D3DTSS_COLORARG1]);
  EXPECT_EQ(static_cast<DWORD>(D3DTA_DIFFUSE), ts[0][D3DTSS_COLORARG2]);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), ts[0][D3DTSS_ALPHAOP]);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_DISABLE), ts[1][D3DTSS_COLOROP]);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_DISABLE), ts[1][D3DTSS_ALPHAOP]);
  // Presence is tested with count, because operator[] would add a missing key with the value 0 and
  // so hide that the state was never set.
  for (int stage = 0; stage < 3; ++stage) EXPECT_EQ(1u, ts[stage].count(D3DTSS_TEXCOORDINDEX));
  // The format has to match RenderVertex as MakeQuad fills it: x, y, z, then the colour, then one
  // pair of texture coordinates.
  EXPECT_EQ(static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), world.vertex_shader);
  EXPECT_EQ(BLEND_ALPHA, host.core->blend_mode);
  EXPECT_EQ(FILTER_LINEAR, host.core->filter_mode);
  EXPECT_TRUE(ProjectionIs(Projection(800, 600)));
}

// Full screen has no window whose client size could fill in a zero, so the requested size must
// reach the present parameters, unlike in the windowed case above.
TEST_F(FakeDeviceTest, FullScreenGetsTheParametersSize) {
  ASSERT_TRUE(host.Init(&renderer, 1024, 768, false));
  EXPECT_EQ(1024u, world.created_with.BackBufferWidth);
  EXPECT_EQ(768u, world.created_with.BackBufferHeight);
  EXPECT_FALSE(world.created_with.Windowed);
}

TEST_F(FakeDeviceTest, ProgramAnsweringResolutionChangeGetsItsOwnParameters) {
  host.program.parameters.width = 640;
  host.program.parameters.height = 480;
  host.program.parameters.windowed = 0;
  // A non-zero answer makes the program's parameters win. The host asks for 800 x 600 windowed,
  // yet the device comes up as 640 x 480 full screen, so the event has to be sent and answered
  // before CreateDevice.
  host.resolution_change_answer = 1;
  ASSERT_TRUE(host.Init(&renderer, 800, 600, true));
  // The host's own parameters are overwritten too, so that host and device agree on the size.
  EXPECT_EQ(640, host.parameters.width);
  EXPECT_EQ(480, host.parameters.height);
  EXPECT_EQ(0, host.parameters.windowed);
  EXPECT_EQ(640u, world.created_with.BackBufferWidth);
  EXPECT_FALSE(world.created_with.Windowed);
  EXPECT_EQ(640, host.screen.native_width);
}

TEST_F(FakeDeviceTest, FailedCreateDeviceReportsAndKeepsTheDirect3DObject) {
  world.script.create_device = E_FAIL;
  EXPECT_FALSE(host.Init(&renderer, 800, 600, true));
  EXPECT_TRUE(host.Logged("Direct3D8: Unable to CreateDevice.\n"));
  EXPECT_EQ(KD_LOG_ERROR, host.messages.back().level);
  // The second try fails the same way but must use the Direct3D object left from the first, which
  // is why direct3d_created stays 1.
  EXPECT_FALSE(host.Init(&renderer, 800, 600, true));
  EXPECT_EQ(1, world.direct3d_created);
  // With a Direct3D object but no device, drawing, flushing and ending a frame must all pass
  // without a draw reaching the fake.
  DrawColorQuad();
  renderer.Flush();
  renderer.EndFrame();
  EXPECT_TRUE(world.draws.empty());
  // Once device creation works again, the same renderer starts up without a Shutdown in between
  // and still with the first Direct3D object.
  world.script.create_device = D3D_OK;
  EXPECT_TRUE(host.Init(&renderer, 800, 600, true));
  EXPECT_EQ(1, world.direct3d_created);
}

IDirect3D8* WINAPI NoDirect3D(UINT) { return nullptr; }

// A plain TEST, because the fixture always builds its renderer with the working fake factory.
TEST(RendererWithoutDirect3D, FailsQuietly) {
  HostStandIn host;
  gfx_d3d8::RendImpD3D8 renderer(NoDirect3D);
  EXPECT_FALSE(host.Init(&renderer, 800, 600, true));
  EXPECT_FALSE(renderer.IsResolutionSupported(800, 600));
  EXPECT_EQ(nullptr, renderer.ExtensionCall("Display", "GetResolutions"));
  EXPECT_TRUE(host.messages.empty()) << host.LogText();
  // Shutdown must cope with an Init that never got as far as a Direct3D object.
  renderer.Shutdown();
}

TEST_F(FakeDeviceTest, ShutdownReleasesEverythingAndReportsLeftReferences) {
  Open();
  // Left unreleased on purpose: its texture is the reference that Shutdown has to report.
  Bitmap* kept = Uploaded("kept", 16, 16);
  renderer.Shutdown();
  ASSERT_GE(host.messages.size(), 3u);
  EXPECT_EQ("RendImpD3D8::Shutdown..\n", host.messages[0].text);
  // The texture still holds the device, which holds the Direct3D object.
  EXPECT_TRUE(host.Logged("D3D8 pd3dDevice reference count 1 on shutdown. Should be zero.\n")) << host.LogText();
  EXPECT_TRUE(host.Logged("D3D8 pD3D reference count 1 on shutdown. Should be zero.\n"));
  EXPECT_FALSE(host.LoggedContaining("RT Surface"));
  // Releasing a texture has to work after Shutdown as well. It drops the last reference in the
  // chain, so the texture lets go of the device and the device of the Direct3D object, and both
  // pointers in the fake become null.
  renderer.ReleaseHardwareData(&kept->hw);
  EXPECT_EQ(nullptr, world.device);
  EXPECT_EQ(nullptr, world.direct3d);

  host.messages.clear();
  // The same renderer is opened again after a Shutdown. With the texture released in time, both
  // objects go away without a report, and no object is released more often than it was referenced.
  Open();
  Bitmap* released = Uploaded("released", 16, 16);
  renderer.ReleaseHardwareData(&released->hw);
  renderer.Shutdown();
  EXPECT_FALSE(host.LoggedContaining("reference count")) << host.LogText();
  EXPECT_EQ(nullptr, world.device);
  EXPECT_EQ(nullptr, world.direct3d);
  EXPECT_EQ(0, world.Count("OverRelease"));
}

TEST_F(FakeDeviceTest, OperationsWithoutADeviceDoNothing) {
  Bitmap* bitmap = host.AddBitmap("plain", 4, 4);
  Shader shader = {};
  shader.type = KD_SHADER_DOT3_DIRECTIONAL;
  host.core->current_shader = &shader;
  const Quad quad = MakeQuad(0, 0, 4, 4);
  const uint16_t indices[3] = {0, 1, 2};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Operations that return a result must answer false without a device; the others just return.
  // All run in one lambda so that both states without a device, never opened and shut down again,
  // get the same sequence.
  auto every_operation = [&] {
    renderer.BeginFrame(0);
    renderer.DrawQuad(bitmap, quad.data());
    renderer.DrawColorQuad(quad.data());
    renderer.DrawLine(0, 0, 5, 5);
    renderer.DrawIndexedTriangles(nullptr, quad.data(), 4, indices, 3);
    renderer.DrawShaderQuad(nullptr, quad.data());
    renderer.Clear(1, 1, 1);
    renderer.ClearDepth(1);
    renderer.SetBlendMode(BLEND_ADD);
    renderer.SetFilterMode(FILTER_POINT);
    renderer.SetTransform(identity);
    renderer.SetClipRect(10, 10, 20, 20);
    renderer.ResetViewport();
    renderer.ResetRenderStates();
    renderer.SetShader(&shader);
    renderer.SetShaderTexture(0, bitmap);
    renderer.ApplyShaderConstants(&shader);
    renderer.SetRenderStatei(RS_CULL_MODE, 1);
    EXPECT_FALSE(renderer.SetRenderTarget(nullptr));
    EXPECT_FALSE(renderer.UploadBitmap(bitmap));
    EXPECT_FALSE(renderer.CreateRenderTarget(bitmap));
    renderer.Flush();
    renderer.EndFrame();
  };
  every_operation();
  EXPECT_TRUE(world.calls.empty());
  EXPECT_EQ(0, bitmap->hw.ready);

  Open();
  renderer.Shutdown();
  // Calls made by Shutdown itself are dropped, so whatever is recorded from here on would come
  // from an operation still using a pointer to the closed device.
  world.Forget();
  every_operation();
  EXPECT_TRUE(world.calls.empty());
  EXPECT_EQ(0, bitmap->hw.ready);
}

TEST_F(FakeDeviceTest, InitWithoutShutdownReleasesTheOpenDevice) {
  Open();
  // Init over an open device has to release that device first but keep the Direct3D object: two
  // devices are created in all, from one object.
  ASSERT_TRUE(host.Init(&renderer, 800, 600, true));
  EXPECT_EQ(2, world.devices_created);
  EXPECT_EQ(1, world.direct3d_created);
  EXPECT_FALSE(host.LoggedContaining("reference count")) << host.LogText();
  renderer.Shutdown();
  EXPECT_FALSE(host.LoggedContaining("reference count")) << host.LogText();
  EXPECT_EQ(nullptr, world.direct3d);  // a first device left open would still hold it
}

TEST_F(FakeDeviceTest, DefaultStateIsCompleteWhenTheHostDoesNotCallBack) {
  // A host whose blend and filter operations do not reach the renderer yet (no renderer registered).
  host.kd.SetBlendMode = [](int32_t) {};
  // The two operations cover both ways a callback can fail to arrive: one that does nothing and
  // one that is null. The null must be tested before it is called, and the renderer has to write
  // the modes into the core and the device states itself.
  host.kd.SetFilterMode = nullptr;
  ASSERT_TRUE(host.Init(&renderer, 800, 600, true));
  EXPECT_EQ(BLEND_ALPHA, host.core->blend_mode);
  EXPECT_EQ(FILTER_LINEAR, host.core->filter_mode);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), world.render_states[D3DRS_SRCBLEND]);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), world.render_states[D3DRS_DESTBLEND]);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), world.stage_states[0][D3DTSS_MAGFILTER]);
}

TEST_F(FakeDeviceTest, LostDeviceWaitsThenResetsAndRegeneratesRenderTargets) {
  Open();
  Bitmap* sprite = Uploaded("sprite", 16, 16);
  Bitmap* glow = host.AddBitmap("glow", 64, 64, 0);
  Bitmap* shadow = host.AddBitmap("shadow", 32, 32, 0);
  // Render targets live in the default pool, and Direct3D 8 refuses Reset while such a resource
  // exists. Managed textures like the sprite's survive it.
  ASSERT_TRUE(renderer.CreateRenderTarget(glow));
  ASSERT_TRUE(renderer.CreateRenderTarget(shadow));
  renderer.SetShaderTexture(1, shadow);  // a render target bound to a stage also keeps Reset from working
  ASSERT_TRUE(renderer.SetRenderTarget(glow));
  DrawQuad(sprite);  // the sprite's texture is bound and cached
  renderer.Flush();

  // Lost: Present fails and the device cannot be reset yet. Nothing is drawn, nothing reported.
  world.script.present = D3DERR_DEVICELOST;
  world.script.cooperative_level = D3DERR_DEVICELOST;
  world.script.begin_scene = D3DERR_DEVICELOST;
  world.Forget();
  // The first call meets the failing Present. As long as the cooperative level is
  // D3DERR_DEVICELOST, Reset must not even be tried, so two frames pass with no reset and no
  // message.
  renderer.EndFrame();
  renderer.EndFrame();
  EXPECT_EQ(0, world.resets);
  EXPECT_TRUE(host.messages.empty()) << host.LogText();
  DrawColorQuad();
  renderer.Flush();
  EXPECT_TRUE(world.draws.empty());

  // Ready to be reset: the render target that is current must not keep Reset from succeeding.
  world.script.cooperative_level = D3DERR_DEVICENOTRESET;
  // A single EndFrame now does the whole recovery: it reports the loss, lets go of the targets,
  // resets, makes the targets again and reports success. The loss is logged only here, not when
  // Present first failed.
  renderer.EndFrame();
  EXPECT_EQ(1, world.resets);
  // The whole log is compared, so an extra message or a changed order fails too. Targets come back
  // in the order in which the host lists its bitmaps.
  const std::vector<std::string> expected = {"D3D Device lost. Not rendering until properly reset.\n",
                                             "Regenerating render targets...\n", "Regenerating 'glow'..\n",
                                             "Regenerating 'shadow'..\n", "D3D Device reset ok.\n"};
  std::vector<std::string> logged;
  for (const LoggedMessage& message : host.messages) logged.push_back(message.text);
  EXPECT_EQ(expected, logged);
  EXPECT_EQ(KD_LOG_SYSTEM, host.messages.front().level);
  EXPECT_EQ(KD_LOG_SYSTEM, host.messages.back().level);
  // One event per render target, because its contents are lost with the old texture and the
  // program has to draw them again. The managed sprite gets none.
  ASSERT_EQ(2u, host.events.size());
  EXPECT_EQ(KD_EVENT_REDRAW_TARGET, host.events[0].type);
  EXPECT_EQ(glow, host.events[0].ptr.args[0]);
  EXPECT_EQ(nullptr, host.events[0].ptr.args[1]);
  EXPECT_EQ(shadow, host.events[1].ptr.args[0]);
  EXPECT_EQ(1, glow->hw.ready);
  EXPECT_NE(nullptr, glow->hw.texture);
  EXPECT_EQ(1, shadow->hw.ready);
  // Two and not four: the textures from before the reset are gone.
  EXPECT_EQ(2, world.live_default_pool_textures);
  D3DSURFACE_DESC bound;
  world.render_target->GetDesc(&bound);
  EXPECT_EQ(800u, bound.Width);  // drawing goes to the back buffer until the host sets a target
  EXPECT_TRUE(ProjectionIs(Projection(800, 600)));
  // Reset puts the device back to Direct3D's own defaults, so blend states and projection have to
  // be written again.
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), world.render_states[D3DRS_SRCBLEND]);
  EXPECT_EQ(0, world.Count("OverRelease"));

  // The reset dropped every binding, so the sprite's texture must be bound again.
  world.Forget();
  DrawQuad(sprite);
  renderer.Flush();
  ASSERT_EQ(1u, world.draws.size());
  EXPECT_EQ(TextureOf(sprite), world.draws[0].texture);
}

TEST_F(FakeDeviceTest, FailedResetSleepsAndRetriesNextFrame) {
  Open();
  world.script.present = D3DERR_DEVICELOST;
  world.script.cooperative_level = D3DERR_DEVICENOTRESET;
  // The first two resets fail and the third succeeds. Present and the cooperative level keep their
  // failing answers throughout the test.
  world.script.reset_failures = 2;
  renderer.EndFrame();
  renderer.EndFrame();
  EXPECT_EQ(2, world.resets);
  // Each failed reset waits 50 once and then leaves the frame, so the host's loop keeps running;
  // the next EndFrame tries again.
  EXPECT_EQ((std::vector<int32_t>{50, 50}), host.sleeps);
  // The loss is reported once, however many frames it lasts.
  EXPECT_EQ(1, host.CountLogged("D3D Device lost. Not rendering until properly reset.\n"));
  EXPECT_FALSE(host.Logged("D3D Device reset ok.\n"));
  DrawColorQuad();
  renderer.Flush();
  EXPECT_TRUE(world.draws.empty());

  renderer.EndFrame();
  EXPECT_EQ(3, world.resets);
  EXPECT_EQ(1, host.CountLogged("D3D Device lost. Not rendering until properly reset.\n"));
  EXPECT_TRUE(host.Logged("Regenerating render targets...\n"));
  EXPECT_EQ(1, host.CountLogged("D3D Device reset ok.\n"));
  EXPECT_TRUE(host.events.empty());  // no render target, no event
  EXPECT_EQ(0, world.Count("OverRelease"));  // the back buffer was released once
  DrawColorQuad();
  renderer.Flush();
  // One draw, not two: the quad drawn while the device was lost was dropped and not saved up.
  // Flush is enough to see this, so the still failing Present is not reached again.
  EXPECT_EQ(1u, world.draws.size());
  renderer.Shutdown();
  EXPECT_FALSE(host.LoggedContaining("reference count")) << host.LogText();
}

TEST_F(FakeDeviceTest, PresentEachFrameFlushesFirst) {
  Open();
  DrawColorQuad();
  // There is no Flush before this, so EndFrame has to send the waiting quad itself, inside a scene
  // that is closed before Present. While Present succeeds, the cooperative level is not asked for.
  renderer.EndFrame();
  const std::vector<std::string> expected = {"BeginScene", "Draw", "EndScene", "Present"};
  EXPECT_EQ(expected, world.calls);
  EXPECT_EQ(0, world.Count("TestCooperativeLevel"));
}

TEST_F(FakeDeviceTest, DisplayModesAreFilteredAndListedOnce) {
  // The 16-bit R5G6B5 entries must be filtered out. 640x480 comes in two 32-bit formats, far apart
  // in the list, and 1024x768 at three refresh rates, so duplicates cannot be found by looking at
  // neighbours alone.
  world.script.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},   {640, 480, 60, D3DFMT_R5G6B5},
                        {800, 600, 60, D3DFMT_R5G6B5},     {1024, 768, 60, D3DFMT_X8R8G8B8},
                        {1024, 768, 70, D3DFMT_X8R8G8B8},  {1024, 768, 75, D3DFMT_X8R8G8B8},
                        {1280, 1024, 60, D3DFMT_A8R8G8B8}, {640, 480, 60, D3DFMT_A8R8G8B8}};
  EXPECT_EQ(nullptr, renderer.ExtensionCall("Display", "GetResolutions"));  // no Direct3D object yet
  // This answer does not need an Init, whereas the list of resolutions does.
  EXPECT_TRUE(renderer.IsResolutionSupported(1024, 768));
  EXPECT_TRUE(host.messages.empty());  // no engine interface before Init
  Open();
  EXPECT_FALSE(renderer.IsResolutionSupported(800, 600));  // only in 16 bits
  // The count covers all modes, before filtering. The lines after it come one per accepted mode,
  // so 1024x768 is logged three times although the final list names it once.
  EXPECT_TRUE(host.Logged("Listing 8 modes.\n"));
  EXPECT_EQ(3, host.CountLogged("Res 1024x768\n"));
  EXPECT_EQ(0, host.CountLogged("Res 800x600\n"));
  EXPECT_STREQ("640x480,1024x768,1280x1024", renderer.ExtensionCall("Display", "GetResolutions"));
  // Asked a second time, the list must come out the same and not be appended to itself. Sizes
  // stand in the order of their first accepted mode.
  EXPECT_STREQ("640x480,1024x768,1280x1024", renderer.ExtensionCall("Display", "GetResolutions"));
  // Both names must match exactly, including case and the last letter, and a null in either place
  // gives null.
  EXPECT_EQ(nullptr, renderer.ExtensionCall("display", "GetResolutions"));
  EXPECT_EQ(nullptr, renderer.ExtensionCall("Display", "GetResolution"));
  EXPECT_EQ(nullptr, renderer.ExtensionCall(nullptr, "GetResolutions"));
  EXPECT_EQ(nullptr, renderer.ExtensionCall("GetLanguage", nullptr));
}

TEST(PluginObject, OneObjectWithFixedAnswers) {
  RendImp* renderer = KALDE_RendImp_GetInterface();
  // An ASSERT, since everything below calls through this pointer.
  ASSERT_NE(nullptr, renderer);
  EXPECT_EQ(renderer, KALDE_RendImp_GetInterface());
  EXPECT_TRUE(renderer->IsSupported());
  EXPECT_FALSE(renderer->IsThreadSafe());
  EXPECT_STREQ("Direct3D8", renderer->GetName());
  EXPECT_EQ(KD_PIXEL_ORDER_BGRA, renderer->GetPixelOrder());
  // These calls come without an Init in this test, so they have to answer with no device and with
  // null arguments.
  EXPECT_FALSE(renderer->ChangeDisplayMode(640, 480, true));
  EXPECT_FALSE(renderer->Reserved10(nullptr));
  EXPECT_TRUE(renderer->SetEngineInterface(nullptr));
  EXPECT_TRUE(renderer->PrepareShader(nullptr));
}

}  // namespace
}  // namespace gfx_test
