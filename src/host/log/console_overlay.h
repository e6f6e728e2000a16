// The developer console and information overlay drawn over the program's picture.
#pragma once

// Each render pass, after the program and the letterbox were drawn and the screen transform
// was taken off.
void KDI_DrawConsoleOverlay();
