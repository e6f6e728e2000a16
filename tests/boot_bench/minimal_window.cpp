// The least a Direct3D 8 game does before its first frame is seen: open a window, create a device,
// clear and present one frame. The boot benchmark times this program's start against the host's.
// Writes the high-resolution counter at the moment the frame was presented to "minimal_stamp.txt"
// in the current folder.
#include <windows.h>
#include <d3d8.h>

#include <cstdio>

namespace {

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int main() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = "kalde_boot_minimal";
  RegisterClassA(&window_class);
  RECT rect = {0, 0, 800, 600};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA("kalde_boot_minimal", "minimal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              window_class.hInstance, nullptr);
  HMODULE d3d8 = LoadLibraryA("d3d8.dll");
  typedef IDirect3D8*(WINAPI * CreateFn)(UINT);
  CreateFn create = d3d8 ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(d3d8, "Direct3DCreate8")))
                         : nullptr;
  IDirect3D8* direct3d = create ? create(D3D_SDK_VERSION) : nullptr;
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice8* device = nullptr;
  if (!window || !direct3d ||
      FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device))) {
    fprintf(stderr, "no window or Direct3D 8 device\n");
    return 1;
  }
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
  device->BeginScene();
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (FILE* file = fopen("minimal_stamp.txt", "wb")) {
    fprintf(file, "presented %lld\n", static_cast<long long>(now.QuadPart));
    fclose(file);
  }
  device->Release();
  direct3d->Release();
  DestroyWindow(window);
  return 0;
}
