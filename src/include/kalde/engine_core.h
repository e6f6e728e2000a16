/*
 * EngineCore: the host's single core record. Every plug-in receives its address in Init and the render
 * plug-in reads members directly, so the layout is fixed: 172,104 bytes on 32-bit, each member at the
 * offset in its comment.
 *
 * Regions that only the host's own subsystems use are kept as reserved byte arrays of their exact size
 * (named reserved_<32-bit offset>). On 64-bit the members keep their order with natural alignment:
 * pointers widen to 8 bytes, the embedded records grow (Bitmap 208, Sound 96, Font 280, Shader 112)
 * and reserved regions keep their byte sizes; the record is then 217,976 bytes
 * (bitmaps at 0x3E8, sounds at 0x273F0, fonts at 0x2D3F8, shaders at 0x2F700, keys at 0x31270,
 * window at 0x35370).
 */
#ifndef KALDE_ENGINE_CORE_H
#define KALDE_ENGINE_CORE_H

#include "base.h"
#include "program.h"
#include "render.h"
#include "resources.h"

#define KD_MAX_BITMAPS 768
#define KD_MAX_SOUNDS 256
#define KD_MAX_FONTS 32
#define KD_MAX_SHADERS 32
#define KD_MAX_CURSORS 32
#define KD_INPUT_CODE_COUNT 2048
#define KD_TRANSFORM_STACK_DEPTH 32
#define KD_MAX_VERTEX_CALLBACKS 16
#define KD_FOLDER_NAME_SIZE 32
#define KD_ENDIANNESS_MARKER 1234

/* The engine mutexes, in creation order (EngineCore.named_mutexes). */
enum EngineMutexId {
  KD_MUTEX_PRINT = 0,
  KD_MUTEX_GET_MUTEX = 1,
  KD_MUTEX_CREATE_DIR = 2,
  KD_MUTEX_GET_PATH = 3,
  KD_MUTEX_GET_BITMAP = 4,
  KD_MUTEX_GET_SOUND = 5,
  KD_MUTEX_GET_FONT = 6,
  KD_MUTEX_GET_SHADER = 7,
  KD_MUTEX_GFX_HW = 8,
  KD_MUTEX_MAIN_LOOP = 9,
  KD_MUTEX_RESOURCE_QUEUE = 10,
  KD_MUTEX_SHARED_BITMAP = 11,
  KD_MUTEX_CORE_IMP = 12,
  KD_ENGINE_MUTEX_COUNT = 13
};

/* Screen orientations (EngineCore.current_orientation, ScreenInfo.native_orientation). */
enum {
  KD_ORIENTATION_PORTRAIT = 1,
  KD_ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
  KD_ORIENTATION_LANDSCAPE_LEFT = 4,
  KD_ORIENTATION_LANDSCAPE_RIGHT = 8
};

/* The display the host runs on: 24 bytes. The render plug-in writes the back-buffer size into the
 * first two members. */
struct ScreenInfo {
  int32_t native_width;        /*  0 */
  int32_t native_height;       /*  4 */
  uint8_t native_fixed;        /*  8 */
  uint8_t reserved_9[3];
  uint32_t native_orientation; /* 12 */
  int32_t desktop_width;       /* 16 */
  int32_t desktop_height;      /* 20 */
};

/* A growable array as the host keeps it inside EngineCore: 16 bytes on 32-bit, 24 on 64-bit. */
typedef struct KdArray {
  void* items;
  int32_t count;
  int32_t capacity;
  int32_t shrink;   /* non-zero: capacity halves when the count falls to a quarter of it */
} KdArray;

/* One named cursor (SetCursor). */
typedef struct KdCursorEntry {
  const char* name;
  void* cursor;     /* the system cursor handle */
} KdCursorEntry;

/* One registered vertex callback; a null function is a barrier. */
typedef struct KdVertexCallbackEntry {
  KdVertexCallback callback;
  void* argument;
} KdVertexCallbackEntry;

struct EngineCore {
  KdTable* kd;                           /* 0x00 */
  ProgramInterface* program;             /* 0x04: set at the end of PreInit */
  ScreenInfo* screen;                    /* 0x08 */
  kd_bool program_initialised;           /* 0x0C: OnInit returned true */
  uint8_t reserved_0x0D[3];
  kd_bool developer_mode;                /* 0x10 */
  kd_bool logging;                       /* 0x11 */
  uint8_t reserved_0x12[2];
  int32_t logging_verbose_level;         /* 0x14: lowest logged LogLevel */
  kd_bool console;                       /* 0x18 */
  uint8_t reserved_0x19[3];
  int32_t console_toggle_key;            /* 0x1C: -89 until configured */
  int32_t display_width;                 /* 0x20 */
  int32_t display_height;                /* 0x24 */
  kd_bool console_option;                /* 0x28: 1 at start, read by the console overlay */
  kd_bool parameter_override;            /* 0x29: the program's width or height was 0 */
  kd_bool autoscale;                     /* 0x2A: feature AUTOSCALE */
  uint8_t reserved_0x2B;
  int32_t endianness;                    /* 0x2C: KD_ENDIANNESS_MARKER */
  char* locale;                          /* 0x30 */
  char* packages;                        /* 0x34 */
  char* addon_packages;                  /* 0x38 */
  char* sfx_package;                     /* 0x3C: "data-sfx-%s" */
  char* music_package;                   /* 0x40: "data-music-%s" */
  char* developer_packages;              /* 0x44 */
  ProgramParameters requested;           /* 0x48: the display parameters asked for */
  kd_bool quit;                          /* 0xB0 */
  kd_bool reinit_requested;              /* 0xB1 */
  kd_bool external_window;               /* 0xB2 */
  kd_bool fallback_program;              /* 0xB3 */
  int32_t orientation_mode;              /* 0xB4: 12 landscape program, 3 portrait program */
  int32_t current_orientation;           /* 0xB8: KD_ORIENTATION_* */
  float screen_rotation;                 /* 0xBC: degrees */
  int32_t target_orientation;            /* 0xC0 */
  float orientation_timer;               /* 0xC4: seconds */
  float orientation_duration;            /* 0xC8: seconds */
  uint16_t default_cache_mode;           /* 0xCC: 4 */
  uint16_t default_pack_mode;            /* 0xCE: 2 */
  kd_bool renderer_started;              /* 0xD0: set by the render plug-in when Init starts */
  kd_bool raw_mouse_input;               /* 0xD1 */
  kd_bool window_active;                 /* 0xD2 */
  kd_bool ready;                         /* 0xD3: CoreInit completed */
  char* supported_resolutions;           /* 0xD4 */
  char* forced_variant;                  /* 0xD8 */
  kd_bool force_resolution;              /* 0xDC */
  uint8_t reserved_0xDD[3];
  int32_t forced_width;                  /* 0xE0 */
  int32_t forced_height;                 /* 0xE4 */
  kd_bool allow_all_resolutions;         /* 0xE8 */
  uint8_t reserved_0xE9[3];
  char* variant_id;                      /* 0xEC */
  char* features;                        /* 0xF0 */
  char* variant_features;                /* 0xF4 */
  kd_bool queue_input_events;            /* 0xF8 */
  uint8_t reserved_0xF9[3];
  char* soundimp_library;                /* 0xFC */
  kd_bool music_playing;                 /* 0x100 */
  uint8_t reserved_0x101[3];
  char* rendimp_library;                 /* 0x104 */
  char* inputimp_libraries[8];           /* 0x108: null where none is named */
  InputImp* inputimps[8];                /* 0x128 */
  int32_t inputimp_count;                /* 0x148 */
  SoundImp* soundimp;                    /* 0x14C: never null after CoreInit */
  RendImp* rendimp;                      /* 0x150: while a renderer is loaded */
  Shader* current_shader;                /* 0x154: read by DrawShaderQuad */
  uint8_t reserved_0x158[32];
  Bitmap* render_target;                 /* 0x178: null for the screen */
  KdArray program_mutexes;               /* 0x17C: EngineMutex* items */
  EngineMutex* named_mutexes[13];        /* 0x18C: by EngineMutexId */
  uint8_t reserved_0x1C0[4];
  kd_bool renderer_ready;                /* 0x1C4 */
  kd_bool show_fps;                      /* 0x1C5 */
  uint8_t reserved_0x1C6[2];
  KdArray event_queue;                   /* 0x1C8: ProgramEvent items */
  float autoscale_offset_x;              /* 0x1D8 */
  float autoscale_offset_y;              /* 0x1DC */
  float autoscale_scale_x;               /* 0x1E0 */
  float autoscale_scale_y;               /* 0x1E4 */
  float autoscale_inverse_scale_x;       /* 0x1E8 */
  float autoscale_inverse_scale_y;       /* 0x1EC */
  uint8_t reserved_0x1F0[256];
  Bitmap bitmaps[768];                   /* 0x2F0 */
  int32_t bitmap_count;                  /* 0x1D6F0: high-water mark */
  Sound sounds[256];                     /* 0x1D6F4 */
  int32_t sound_count;                   /* 0x22AF4 */
  Font fonts[32];                        /* 0x22AF8 */
  int32_t font_count;                    /* 0x245F8 */
  Shader shaders[32];                    /* 0x245FC */
  int32_t shader_count;                  /* 0x2537C */
  KdCursorEntry cursors[32];             /* 0x25380 */
  uint8_t reserved_0x25480[132];
  kd_bool hide_cursor;                   /* 0x25504 */
  char developer_folder[32];             /* 0x25505 */
  char program_folder[32];               /* 0x25525 */
  uint8_t reserved_0x25545[3];
  KdArray search_paths;                  /* 0x25548 */
  char* pak_folder;                      /* 0x25558 */
  int32_t open_file_count;               /* 0x2555C */
  int32_t blend_mode;                    /* 0x25560: maintained by the render plug-in */
  int32_t filter_mode;                   /* 0x25564: maintained by the render plug-in */
  float color_red;                       /* 0x25568 */
  float color_green;                     /* 0x2556C */
  float color_blue;                      /* 0x25570 */
  float alpha;                           /* 0x25574 */
  uint32_t color_word;                   /* 0x25578: 0xAARRGGBB */
  int32_t pixel_order;                   /* 0x2557C: the renderer's GetPixelOrder */
  float transforms[32][16];              /* 0x25580 */
  int32_t transform_top;                 /* 0x25D80: -1 when empty */
  kd_bool reference_counting;            /* 0x25D84 */
  kd_bool stereo;                        /* 0x25D85: feature RENDER_STEREO */
  uint8_t reserved_0x25D86[2];
  int32_t eye;                           /* 0x25D88: 0 mono, 1 and 2 the stereo passes */
  KdVertexCallbackEntry vertex_callbacks[16]; /* 0x25D8C */
  int32_t callback_top;                  /* 0x25E0C: -1 when empty */
  int32_t callback_start;                /* 0x25E10 */
  float perspective_near;                /* 0x25E14 */
  float eye_depth;                       /* 0x25E18 */
  float perspective_far;                 /* 0x25E1C */
  float depth;                           /* 0x25E20 */
  RenderVertex quad[4];                  /* 0x25E24: the working quad; its colours are the current colour */
  RenderVertex program_quad[4];          /* 0x25E84 */
  KdArray release_queue;                 /* 0x25EE4: heap copies of BitmapHardwareData */
  KdArray upload_queue;                  /* 0x25EF4: Bitmap* */
  KdArray font_upload_queue;             /* 0x25F04: Font* */
  int32_t text_flags;                    /* 0x25F14 */
  float text_width;                      /* 0x25F18 */
  float text_scale_x;                    /* 0x25F1C */
  float text_scale_y;                    /* 0x25F20 */
  float text_angle;                      /* 0x25F24 */
  float text_measured_width;             /* 0x25F28 */
  float text_measured_height;            /* 0x25F2C */
  uint8_t reserved_0x25F30[12];          /* console overlay state */
  uint32_t start_time;                   /* 0x25F3C */
  uint32_t main_thread;                  /* 0x25F40 */
  int32_t keys[2048];                    /* 0x25F44 */
  float axes[2048];                      /* 0x27F44 */
  uint8_t reserved_0x29F44[256];
  void* window;                          /* 0x2A044: the game window (HWND) */
};

#endif
