// Windows entry point of kalde_host.
#include <windows.h>

#include "core/boot.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) { return KDI_Run(instance, command_line); }
