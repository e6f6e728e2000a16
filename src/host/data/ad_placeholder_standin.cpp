// Stand-in until the advertisement extension calls land: no placeholder is ever shown.
#include "data/ad_placeholder.h"

KdAdPlaceholder* KDI_GetAdPlaceholder() { return nullptr; }
void KDI_ForgetAdPlaceholder() {}
