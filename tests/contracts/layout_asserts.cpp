// The contract layouts, checked by a C++ compiler.
#include "layout_asserts.h"
#include "contract_usage.h"
