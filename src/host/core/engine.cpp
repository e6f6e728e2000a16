// Definitions of the host's shared state (see engine.h).
#include "core/engine.h"

EngineCore g_core;
KdTable g_kd_table;
KdTable* g_kd = nullptr;
KdShaderTable g_shader_table;
ProgramInterface* g_program = nullptr;
RendImp* g_rendimp = nullptr;
ProgramParameters g_render_parameters;
ScreenInfo g_screen;
const float g_identity_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
char* g_command_line = nullptr;
void* g_instance = nullptr;
bool g_print_reference_count_changes = false;

// A bound program's own parameter wins. CoreInit copies it into the core, so the answer carries
// over once the program is unbound.
bool KDI_ReferenceCountingOn() {
  ProgramInterface* program = g_program;
  return program ? program->parameters.reference_counting != 0 : g_core.reference_counting != 0;
}
