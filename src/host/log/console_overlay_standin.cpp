// Stand-in until the developer console lands: nothing is drawn over the picture.
#include "log/console_overlay.h"

void KDI_DrawConsoleOverlay() {}
