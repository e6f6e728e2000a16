// The start and end of the host process: PreInit, CoreInit, the main loop and CoreShutdown.
#pragma once

#include <stdint.h>

// Exit codes of the process.
enum {
  KD_EXIT_NORMAL = 0,        // a normal run, or PreInit failed
  KD_EXIT_CORE_INIT_FAILED = 1
};

// The whole run behind the entry point: timer resolution, command line copy, PreInit, main loop.
// Returns the process exit code.
int KDI_Run(void* instance, const char* command_line);

// Creates the engine state, binds the program, reads the configuration and prepares the display.
// external_window: a window handle to draw into instead of creating one, or null.
bool KDI_PreInit(void* external_window);
// Window, renderer, input and sound implementations, then the program's OnInit.
bool KDI_CoreInit();
// Runs CoreInit, then paced frames until quit is set, then CoreShutdown. Returns the exit code.
int KDI_MainLoop(void* instance);
// Releases everything in order; does nothing when the kd table does not exist.
void KDI_CoreShutdown();

// kd operation: ends the main loop after the current frame.
void KD_Quit();

// The millisecond clock the loop paces with (the multimedia timer).
uint32_t KDI_Milliseconds();
