// The system-information block: platform id and screen size class.
#pragma once

// PreInit: zeroes the block and fills it.
void KDI_InitSystemInfo();
