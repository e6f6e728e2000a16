// Event posting, queueing and dispatch.
#include "platform/events.h"

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "log/console.h"
#include "platform/input_state.h"

namespace {

// Capacity of a fresh queue, doubled when full: 32, 64, 128. Delivery gives the array away, so the
// next queued event starts at 32 again.
constexpr int32_t kFirstQueueCapacity = 32;

// The pointer index is a byte; the position is truncated to whole pixels.
ProgramEvent MakePointerEvent(int32_t type, int32_t pointer, float x, float y) {
  ProgramEvent event = KDI_MakeEvent(type);
  event.input.index = pointer & 0xFF;
  event.input.x = static_cast<int32_t>(x);
  event.input.y = static_cast<int32_t>(y);
  return event;
}

// Pointer and key events come through here; character and activation events go straight to
// KDI_DispatchEvent and can overtake input that is still queued.
void QueueOrDispatch(const ProgramEvent& event) {
  if (g_core.queue_input_events) {
    KDI_QueueEvent(event);
  } else {
    KDI_DispatchEvent(event);
  }
}

// Pointer events carry whole pixels of the program's coordinates.
void ToProgramCoordinates(ProgramEvent* event) {
  if (!g_core.autoscale) return;
  // Fractions are dropped twice, after the offset and after the scale: x 107 with offset 10.5
  // gives 96, and an inverse scale of 0.5 makes it 48.
  int32_t x = static_cast<int32_t>(static_cast<float>(event->input.x) - g_core.autoscale_offset_x);
  int32_t y = static_cast<int32_t>(static_cast<float>(event->input.y) - g_core.autoscale_offset_y);
  event->input.x = static_cast<int32_t>(static_cast<float>(x) * g_core.autoscale_inverse_scale_x);
  event->input.y = static_cast<int32_t>(static_cast<float>(y) * g_core.autoscale_inverse_scale_y);
}

void RedrawRenderTargets() {
  // The count is capped at the table size so that the loop stays inside g_core.bitmaps.
  int32_t count = g_core.bitmap_count < KD_MAX_BITMAPS ? g_core.bitmap_count : KD_MAX_BITMAPS;
  for (int32_t i = 0; i < count; ++i) {
    Bitmap* bitmap = &g_core.bitmaps[i];
    if (bitmap->name && (bitmap->flags & KD_BITMAP_RENDER_TARGET)) KDI_SendRedrawTarget(bitmap);
  }
}

}  // namespace

ProgramEvent KDI_MakeEvent(int32_t type) {
  ProgramEvent event;
  memset(&event, 0, sizeof event);
  event.type = type;
  return event;
}

int32_t KDI_DispatchEvent(const ProgramEvent& event) {
  int32_t console_answer = 0;
  // The console sees each event first. One it takes causes no redraw and does not reach the
  // program; the console's answer is returned instead.
  if (KDI_ConsoleTakeEvent(event, &console_answer)) return console_answer;
  // This re-enters KDI_DispatchEvent once per render target with a different event type, so it
  // does not recurse further. The program redraws its targets before it sees the maximise event
  // itself.
  if (event.type == KD_EVENT_MAXIMISED) RedrawRenderTargets();
  ProgramInterface* program = g_program;
  if (!program || !program->OnEvent || !g_core.ready) return 0;
  return program->OnEvent(event);
}

int32_t KDI_SendRedrawTarget(Bitmap* bitmap) {
  ProgramEvent event = KDI_MakeEvent(KD_EVENT_REDRAW_TARGET);
  event.ptr.args[0] = bitmap;
  return KDI_DispatchEvent(event);
}

void KDI_QueueEvent(const ProgramEvent& event) {
  EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
  KdArray& queue = g_core.event_queue;
  if (queue.count >= queue.capacity) {
    int32_t capacity = queue.capacity > 0 ? queue.capacity * 2 : kFirstQueueCapacity;
    // The result goes to a separate pointer because a failed realloc leaves the old array
    // allocated and still owned by the queue.
    void* grown = realloc(queue.items, sizeof(ProgramEvent) * static_cast<size_t>(capacity));
    if (!grown) return;  // out of memory: the event is lost, the queue stays intact
    queue.items = grown;
    queue.capacity = capacity;
  }
  static_cast<ProgramEvent*>(queue.items)[queue.count++] = event;
}

void KDI_DeliverQueuedEvents() {
  ProgramEvent* events;
  int32_t count;
  {
    EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
    KdArray& queue = g_core.event_queue;
    events = static_cast<ProgramEvent*>(queue.items);
    count = queue.count;
    // The local pointer now owns the array. An event queued during the dispatch below goes into a
    // new array and waits for the next call, so the loop's array is not reallocated under it.
    queue.items = nullptr;
    queue.count = 0;
    queue.capacity = 0;
  }
  for (int32_t i = 0; i < count; ++i) KDI_DispatchEvent(events[i]);
  free(events);
}

void KDI_ReleaseEventQueue() {
  EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
  free(g_core.event_queue.items);
  g_core.event_queue.items = nullptr;
  g_core.event_queue.count = 0;
  g_core.event_queue.capacity = 0;
}

void KDI_PostPointerEvent(ProgramEvent event) {
  // Scaling comes first, so the stored, previous and new positions are all in program coordinates.
  ToProgramCoordinates(&event);
  int32_t pointer = event.input.index & 0xFF;
  float* position = KDI_PointerPosition(pointer);
  // Indexes 11 to 255 have no stored position; such an event keeps the previous position it came
  // with.
  if (position) {
    event.input.prev_x = static_cast<int32_t>(position[0]);
    event.input.prev_y = static_cast<int32_t>(position[1]);
    position[0] = static_cast<float>(event.input.x);
    position[1] = static_cast<float>(event.input.y);
  }
  // The state table changes now even if the event is queued, so polled state can be ahead of
  // OnEvent.
  if (pointer == 0) {
    KD_SetKey(KD_CODE_MOUSE_X, event.input.x);
    KD_SetKey(KD_CODE_MOUSE_Y, event.input.y);
    KD_SetAxis(KD_CODE_MOUSE_X, static_cast<float>(event.input.x));
    KD_SetAxis(KD_CODE_MOUSE_Y, static_cast<float>(event.input.y));
    // Code 510 follows every press and release, whichever button it was.
    if (event.type == KD_EVENT_BUTTON_DOWN) KD_SetKey(KD_CODE_MOUSE_BUTTON_LEFT, KD_KEY_STATE_HELD);
    if (event.type == KD_EVENT_BUTTON_UP) KD_SetKey(KD_CODE_MOUSE_BUTTON_LEFT, 0);
  }
  QueueOrDispatch(event);
}

void KDI_PostButtonEvent(int32_t type, int32_t pointer, int32_t code, float x, float y) {
  ProgramEvent event = MakePointerEvent(type, pointer, x, y);
  event.input.code = static_cast<uint16_t>(code);
  KDI_PostPointerEvent(event);
}

void KDI_PostWheelEvent(int32_t type, int32_t pointer, int32_t delta, float x, float y) {
  ProgramEvent event = MakePointerEvent(type, pointer, x, y);
  event.input.wheel = static_cast<int16_t>(delta);
  KDI_PostPointerEvent(event);
}

void KDI_PostKeyEvent(int32_t type, int32_t code) {
  ProgramEvent event = KDI_MakeEvent(type);
  event.input.index = code;
  // A code outside this range changes no state, but its event is still posted.
  if (code > 0 && code < KD_INPUT_CODE_COUNT) {
    if (type == KD_EVENT_KEY_DOWN) KD_SetKey(code, KD_KEY_STATE_DOWN);
    if (type == KD_EVENT_KEY_UP) KD_SetKey(code, 0);
  }
  QueueOrDispatch(event);
}

void KDI_PostCharEvent(int32_t character) {
  ProgramEvent event = KDI_MakeEvent(KD_EVENT_CHARACTER);
  // Only the low byte is kept: 0x141 arrives as 0x41.
  event.input.index = character & 0xFF;
  KDI_DispatchEvent(event);
}

void KDI_PostActivationEvent(bool active) {
  if (g_core.quit) return;
  ProgramEvent event = KDI_MakeEvent(KD_EVENT_ACTIVATION);
  event.input.index = active ? 0 : 1;
  KDI_DispatchEvent(event);
}
