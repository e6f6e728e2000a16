// Stand-in until extension calls land: no name is answered.
#include "data/extension_calls.h"

const char* KD_ExtensionCall(const char*, const char*) { return nullptr; }
