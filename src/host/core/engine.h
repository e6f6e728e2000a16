// The host's shared state: the core record handed to every plug-in, the kd table, and the
// globals that live beside them. Include this for state other subsystems read or write.
//
// Free of windows.h on purpose: system handles are kept as void* so that portable modules
// (XML, Dataman, codecs) can include it too.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"
#include "data/mutexes.h"
#include "data/threads.h"

// The engine's core record, zero-filled and given its defaults at the start of PreInit.
extern EngineCore g_core;

// The one kd table. Its address never changes during a run, so holders may keep it.
extern KdTable g_kd_table;
// Points at g_kd_table from PreInit on; null before. Code that may report before the table
// exists tests this first.
extern KdTable* g_kd;
// The five shader operations kd entry 124 points to.
extern KdShaderTable g_shader_table;

// The bound program: null before binding and after the program library was unloaded.
extern ProgramInterface* g_program;

// The render implementation while one is loaded, else null (EngineCore.rendimp mirrors it).
extern RendImp* g_rendimp;

// The current render parameters: the block handed to the render and sound implementations
// when they are initialised.
extern ProgramParameters g_render_parameters;

// The display the host runs on (EngineCore.screen points here).
extern ScreenInfo g_screen;

// A 4x4 identity matrix, row by row.
extern const float g_identity_matrix[16];

// Heap copy of the command line (empty text when none was given); the program's command_line.
extern char* g_command_line;

// The module instance handle (HINSTANCE) given to the entry point.
extern void* g_instance;

// Feature PRINT_REFERENCE_COUNT_CHANGES: registries log every reference count change.
extern bool g_print_reference_count_changes;

// The program's reference_counting parameter (the core's copy while no program is bound): a
// release that reaches 0 lets a record hibernate instead of freeing it.
bool KDI_ReferenceCountingOn();

// The interface version the host serves, and its own core number (shown in the log banner).
#define KD_HOST_CORE_NUMBER 2961
