// Emits the plug-in interface tables so that check_msvc_layout.sh can compare their slots, as the
// compiler lays them out, with the slot numbers written beside each operation in the headers.
#include "contract_usage.h"

void kd_contract_emit_plugin_tables() { kd_contract_touch_plugins(); }
