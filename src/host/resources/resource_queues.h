// Work other threads hand to the main thread: texture releases, bitmap uploads, render-target
// creation and font atlas uploads, queued under RESOURCE_QUEUE.
#pragma once

// Once per frame on the main thread while the host and the renderer are ready: releases every
// queued texture, then uploads for at most 50 ms; what is left stays queued.
void KDI_DrainResourceQueues();
