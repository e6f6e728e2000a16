// Stand-in until system information lands: the block stays empty.
#include "data/system_info.h"

void KDI_InitSystemInfo() {}
