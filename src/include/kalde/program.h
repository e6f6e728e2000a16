/*
 * The program library contract: the ProgramInterface record a program fills, its parameters and the
 * events it receives.
 *
 * Offsets in the comments are those of the 32-bit build. On 64-bit the same members keep their order
 * with natural alignment: ProgramParameters is 120 bytes (command_line 24, locale 32, quit_requested 40,
 * reference_width 44), ProgramInterface 416 (kd 248, parameters 256, OnInit 376), and ProgramEvent 40
 * (its integer view is unchanged; the pointer view's slots sit at 8, 16, 24, 32).
 */
#ifndef KALDE_PROGRAM_H
#define KALDE_PROGRAM_H

#include "base.h"

/* The interface version a program must be built for. */
#define KD_INTERFACE_VERSION 1211

/* Display and run parameters: 104 bytes on 32-bit. Whole blocks are copied between copies of it. */
struct ProgramParameters {
  int32_t width;                /*  0 */
  int32_t height;               /*  4 */
  kd_bool windowed;             /*  8 */
  kd_bool no_sound;             /*  9: use the null sound implementation */
  kd_bool single_instance;      /* 10 */
  kd_bool multi_input;          /* 11: several pointing devices (raw mouse input) */
  int32_t frame_interval;       /* 12: minimum milliseconds between frames */
  kd_bool console_visible;      /* 16 */
  kd_bool renderer_initialised; /* 17 */
  kd_bool developer_mode;       /* 18 */
  uint8_t reserved_19;
  char* command_line;           /* 20 */
  char* locale;                 /* 24: or null */
  kd_bool quit_requested;       /* 28: set by Quit; running transfers watch it */
  kd_bool reference_counting;   /* 29 */
  uint8_t reserved_30[2];
  int32_t reference_width;      /* 32 */
  int32_t reference_height;     /* 36 */
  uint8_t reserved_40[64];
};

/* Event types the host sends to OnEvent. */
enum {
  KD_EVENT_CHARACTER = 1,        /* input.index: character code */
  KD_EVENT_POINTER_MOVED = 2,    /* input.index: pointer; x, y; prev_x, prev_y */
  KD_EVENT_WHEEL = 4,            /* x, y: pointer position; input.wheel: signed delta */
  KD_EVENT_BUTTON_UP = 5,        /* input.index: pointer; x, y; input.code: button code 510-517 */
  KD_EVENT_BUTTON_DOWN = 6,      /* as KD_EVENT_BUTTON_UP */
  KD_EVENT_CONSOLE_COMMAND = 7,  /* ptr.args[0]: the command line text */
  KD_EVENT_KEY_DOWN = 8,         /* input.index: key code */
  KD_EVENT_KEY_UP = 9,           /* input.index: key code */
  KD_EVENT_ACTIVATION = 10,      /* input.index: 1 focus lost, 0 focus gained */
  KD_EVENT_DISPLAY_REINIT = 11,  /* input.index: 1; sent before and after the display is re-created */
  KD_EVENT_MAXIMISED = 12,       /* resize.width, resize.height, resize.maximised */
  KD_EVENT_CLOSE_REQUESTED = 13, /* answer KD_EVENT_REFUSE_CLOSE to keep the window */
  KD_EVENT_REDRAW_TARGET = 17,   /* ptr.args[0]: the render-target Bitmap to draw again */
  KD_EVENT_CHECK_PARAMETERS = 18, /* ptr.args[0]: the kd table; ptr.args[1]: the program's ProgramParameters */
  KD_EVENT_NAMED = 63            /* ptr.args[0]: name text; see the names below */
};

/* OnEvent answer to KD_EVENT_CLOSE_REQUESTED that keeps the window open. */
#define KD_EVENT_REFUSE_CLOSE 2

/* Names of KD_EVENT_NAMED. FILE_DRAGGED: args[1] the dropped file's path, args[2] the drop point as
 * "%d,%d" (empty when unknown). RESOLUTION_CHANGE: args[3] the kd table; a non-zero answer makes the
 * renderer take width, height and windowed from the program's parameters. */
#define KD_EVENT_NAME_FILE_DRAGGED "FILE_DRAGGED"
#define KD_EVENT_NAME_RESOLUTION_CHANGE "RESOLUTION_CHANGE"

/* Integer view of an event: the fields of input and window events at their fixed offsets. */
typedef struct ProgramInputEvent {
  int32_t type;      /*  0 */
  int32_t index;     /*  4: pointer index, key code, character code or flag (low byte for bytes) */
  int32_t x;         /*  8 */
  int32_t y;         /* 12 */
  uint16_t code;     /* 16: button or input code */
  int16_t wheel;     /* 18: wheel delta */
  int32_t prev_x;    /* 20 */
  int32_t prev_y;    /* 24 */
  uint32_t reserved; /* 28 */
} ProgramInputEvent;

/* View of KD_EVENT_MAXIMISED. */
typedef struct ProgramResizeEvent {
  int32_t type;      /* 0 */
  uint16_t width;    /* 4 */
  uint16_t height;   /* 6 */
  uint8_t maximised; /* 8 */
} ProgramResizeEvent;

/* Pointer view: up to four pointer arguments, at 4, 8, 12 and 16 on 32-bit. */
typedef struct ProgramPointerEvent {
  int32_t type;
  void* args[4];
} ProgramPointerEvent;

/* The event passed by value to OnEvent: 32 bytes on 32-bit. Every view starts with the type. */
typedef union ProgramEvent {
  /* The whole event; being the first member, it makes `ProgramEvent e = {0};` zero every byte. */
  uintptr_t raw[sizeof(void*) == 4 ? 8 : 5];
  int32_t type;
  ProgramInputEvent input;
  ProgramResizeEvent resize;
  ProgramPointerEvent ptr;
} ProgramEvent;

typedef kd_bool (*KdProgramInitFn)(void);
typedef void (*KdProgramExitFn)(void);
typedef void (*KdProgramFrameFn)(float elapsed_seconds);
typedef int32_t (*KdProgramEventFn)(ProgramEvent event);

/* The program's identity and callbacks: 372 bytes on 32-bit. Any callback may be null. */
struct ProgramInterface {
  int32_t interface_version;     /*   0: KD_INTERFACE_VERSION */
  char id[32];                   /*   4 */
  char title[128];               /*  36: also the window title */
  char version[16];              /* 164: e.g. "1.0.0" */
  char developer_name[64];       /* 180 */
  KdTable* kd;                   /* 244: set by the host */
  ProgramParameters parameters;  /* 248 */
  KdProgramInitFn OnInit;        /* 352: non-zero for success */
  KdProgramExitFn OnExit;        /* 356 */
  KdProgramFrameFn OnUpdate;     /* 360 */
  KdProgramFrameFn OnDraw;       /* 364 */
  KdProgramEventFn OnEvent;      /* 368 */
};

/* Program library exports. KD_GetProgramInterface fills the host's zero-filled record and returns
 * non-zero on success; the older KD_GetInterface returns a record owned by the library, or null. */
#define KD_PROGRAM_EXPORT_NAME "KD_GetProgramInterface"
#define KD_PROGRAM_LEGACY_EXPORT_NAME "KD_GetInterface"
typedef kd_bool (*KdGetProgramInterfaceFn)(ProgramInterface* program, int32_t host_version);
typedef ProgramInterface* (*KdGetInterfaceFn)(void);

#endif
