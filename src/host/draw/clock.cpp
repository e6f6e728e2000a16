// The program's millisecond clock, counted from PreInit.
#include <windows.h>
#include <mmsystem.h>

#include "core/engine.h"
#include "draw/transform.h"

// Unsigned arithmetic: the clock wraps around after 49.7 days without a jump.
uint32_t KD_GetTime() { return timeGetTime() - g_core.start_time; }
