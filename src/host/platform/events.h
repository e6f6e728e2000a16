// Input and window events: how window messages become ProgramEvents and reach the program.
//
// Events are dispatched at once, or queued under RESOURCE_QUEUE when EngineCore.queue_input_events
// is set and delivered by the next frame. They reach the program's OnEvent only once the engine
// is ready.
#pragma once

#include <stdint.h>

#include "kalde/program.h"

// An event of that type with every other byte zero.
ProgramEvent KDI_MakeEvent(int32_t type);

// Hands an event to the program: for event 12 every render target is redrawn first (event 17);
// then OnEvent's answer, or 0 when no program with OnEvent is bound or the engine is not ready.
int32_t KDI_DispatchEvent(const ProgramEvent& event);
// Appends a copy to the event queue (any thread).
void KDI_QueueEvent(const ProgramEvent& event);
// Frame start: dispatches the queued events in order and empties the queue. The events are taken
// out under RESOURCE_QUEUE and dispatched after it is released, so the program may use any
// engine operation (bitmaps, fonts) from OnEvent without inverting the lock order.
void KDI_DeliverQueuedEvents();
// Frees the queue's storage (shutdown).
void KDI_ReleaseEventQueue();

// A pointer event (type 2, 5 or 6) whose x and y are window coordinates: scaled into program
// coordinates when autoscaling is on, given the pointer's previous position, stored as the
// pointer's position (pointer 0 also in codes 504/505), then queued or dispatched.
void KDI_PostPointerEvent(ProgramEvent event);
void KDI_PostButtonEvent(int32_t type, int32_t pointer, int32_t code, float x, float y);
void KDI_PostWheelEvent(int32_t type, int32_t pointer, int32_t delta, float x, float y);
// Key event 8 (down) or 9 (up); the key's state follows.
void KDI_PostKeyEvent(int32_t type, int32_t code);
// Character event 1, always dispatched at once.
void KDI_PostCharEvent(int32_t character);
// Event 10 (byte 1 when focus was lost); nothing while the host is quitting.
void KDI_PostActivationEvent(bool active);
// Event 17 for a render-target bitmap whose contents the program must draw again.
int32_t KDI_SendRedrawTarget(Bitmap* bitmap);
