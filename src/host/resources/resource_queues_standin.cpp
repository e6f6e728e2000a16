// Stand-in until bitmap loading lands: nothing is ever queued, so there is nothing to drain.
#include "resources/resource_queues.h"

void KDI_DrainResourceQueues() {}
