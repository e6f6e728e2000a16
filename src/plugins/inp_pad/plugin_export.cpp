// The plug-in's one export.
#include <new>

#include "inp_pad/padimp.h"

extern "C" __declspec(dllexport) InputImp* KALDE_InputImp_GetInterface(void) {
  // Created on the first call and never deleted: the host keeps input plug-ins to the end.
  static InputImp* instance = new (std::nothrow) inp_pad::PadImp(inp_pad::OpenXInput);
  return instance;
}
