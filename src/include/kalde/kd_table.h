/*
 * The kd table: the engine operations a program library (and a plug-in) calls, in their fixed order.
 *
 * 125 pointer-sized entries: 0 to 123 are plain functions with the platform's default calling
 * convention, 124 is the address of the five-entry shader table. A program indexes the table by
 * position, so entries are never moved, removed or inserted (500 bytes on 32-bit, 1000 on 64-bit).
 *
 * Naming: each member is named exactly as its operation. The four operations whose plain names
 * windows.h defines as macros (DeleteFile, CreateDirectory, LoadBitmap, PlaySound) carry the KD_
 * prefix, as KD_CreateThread does, so that `kd->KD_LoadBitmap(...)` reads the same whether windows.h
 * was included before or after this header. The entries that the host forwards to the sound
 * implementation (57, 59 to 68, 71) are named for what the standard sound plug-ins do with them
 * (sound_std.h describes the values); a sound plug-in of one's own gets the same arguments.
 */
#ifndef KALDE_KD_TABLE_H
#define KALDE_KD_TABLE_H

#include "base.h"
#include "program.h"
#include "render.h"
#include "services.h"
#include "sound.h"

/* Counts the shader table pointer as well as the functions, so a loop that handles function
   pointers stops at index 123. The number is written by hand and does not follow the struct, so
   the two must be kept in step. */
#define KD_TABLE_ENTRY_COUNT 125
/* Sizes the separate KdShaderTable: its five pointers take 20 bytes on 32-bit and 40 on 64-bit,
   none of which count towards the main table. */
#define KD_SHADER_TABLE_ENTRY_COUNT 5

/* An operation that takes whatever it is given (entries 72, 110 and 112). C++ and C23 allow a
 * variadic list without named parameters; older C gets an unprototyped pointer, which also accepts
 * any arguments. The host's functions are variadic. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 202311L)
typedef void (*KdAnyArgumentsFn)(...);
#else
/* Without a prototype the compiler checks neither the number nor the types of the arguments. A
   float is promoted to double and a small integer to int, just as for a variadic call. */
typedef void (*KdAnyArgumentsFn)();
#endif

/* The shader operations, reached through kd entry 124. */
struct KdShaderTable {
  /* Called through one more pointer than the other operations: kd->shaders->GetShader(name). */
  Shader* (*GetShader)(const char* name);
  void (*SelectShader)(Shader* shader);
  void (*SetShaderTexture)(int32_t stage, Bitmap* bitmap);
  /* The value is passed by address and untyped, so the compiler cannot tell a float from an
     int32_t here. The caller must point at the type the shader parameter expects. */
  void (*SetShaderParameter)(Shader* shader, int32_t index, const void* value32);
  /* Has the same argument list as DrawBitmapRotated (103), so a drawing call can move between the
     two without changes to its arguments. */
  void (*DrawBitmapShaded)(Bitmap* bitmap, float center_x, float center_y, float angle, float scale);
};

/* An entry's byte offset is its index times the pointer size: GetKey, index 48, lies at 192 on
   32-bit and 384 on 64-bit. A changed signature is as harmful as a moved entry, because program
   libraries are built separately and would go on passing the old arguments. */
struct KdTable {
  /* Log (0-2) */
  int32_t (*Print)(const char* format, ...);                                           /*   0 */
  /* The variable arguments follow C's promotions: a float arrives as double and a kd_bool as int,
     so the format needs %f and %d for them. Levels are compared with
     EngineCore.logging_verbose_level, the lowest one logged. */
  int32_t (*PrintEx)(int32_t level, const char* format, ...);                          /*   1 */
  int32_t (*PrintPopup)(int32_t level, const char* format, ...);                       /*   2 */
  /* Time, threads and mutexes (3-13) */
  void (*Sleep)(int32_t milliseconds);                                                 /*   3 */
  /* Compare readings by unsigned subtraction, which stays right if the counter wraps: 5 minus
     0xFFFFFFFB gives 10. */
  uint32_t (*GetTime)(void);                                                           /*   4 */
  EngineMutex* (*GetMutex)(const char* name);                                          /*   5 */
  void (*FreeMutex)(EngineMutex* mutex);                                               /*   6 */
  /* Every path out of the guarded section, early returns included, must reach UnlockMutex, or
     other threads stay blocked. */
  void (*LockMutex)(EngineMutex* mutex);                                               /*   7 */
  void (*UnlockMutex)(EngineMutex* mutex);                                             /*   8 */
  /* Only the pointer reaches the thread, so what it points at must stay alive until the thread has
     finished with it. The address of a local variable fails as soon as the starting function
     returns. */
  int32_t (*KD_CreateThread)(const char* name, KdThreadFunction function, void* argument, int32_t flags); /*   9 */
  int32_t (*GetCurrentThreadId)(void);                                                 /*  10 */
  kd_bool (*IsMainThread)(void);                                                       /*  11 */
  /* Takes no mutex because it works on one lock that the host itself owns. Pair it with
     UnlockMainLoop and hold it briefly. */
  void (*LockMainLoop)(void);                                                          /*  12 */
  void (*UnlockMainLoop)(void);                                                        /*  13 */
  /* Fonts (14-18) */
  Font* (*GetFont)(const char* name);                                                  /*  14 */
  Font* (*LoadFont)(const char* name);                                                 /*  15 */
  kd_bool (*KDI_RecreateFontAtlas)(Font* font);                                        /*  16 */
  void (*ReleaseFont)(Font* font);                                                     /*  17 */
  kd_bool (*SaveFont)(Font* font, const char* path);                                   /*  18 */
  /* Window and run control (19-22) */
  void (*SetCursor)(const char* name);                                                 /*  19 */
  void (*Quit)(void);                                                                  /*  20 */
  /* The whole record is passed by value, 104 bytes on 32-bit, so host and program must agree on
     its exact size. The caller's own record may change freely after the call. */
  kd_bool (*RequestDisplayChange)(ProgramParameters parameters);                       /*  21 */
  /* An input plug-in sees only the name, so gamepad.h packs its arguments into it and passes a
     null argument, for example "SetRumble:0,0.500,1.000,0.250". A null result means that nobody
     answered. */
  const char* (*ExtensionCall)(const char* name, const char* argument);                /*  22 */
  /* Paths and search paths (23-30) */
  const char* (*GetPath)(int32_t target, const char* format, ...);                     /*  23 */
  /* The caller supplies the storage, so the text lives as long as that buffer; GetPath (23) takes
     no buffer and returns text the caller must not modify or free. */
  char* (*GetPathEx)(char* buffer, int32_t buffer_size, int32_t target, const char* format, ...); /*  24 */
  kd_bool (*KD_CreateDirectory)(const char* path);                                     /*  25 */
  int32_t (*AddSearchPath)(const char* path, kd_bool high_priority);                   /*  26 */
  void (*RemoveSearchPath)(const char* path);                                          /*  27 */
  /* Walk from 0 to GetSearchPathCount() - 1, and read the count again if paths are added or
     removed on the way. */
  const char* (*GetSearchPath)(int32_t index);                                         /*  28 */
  int32_t (*GetSearchPathCount)(void);                                                 /*  29 */
  kd_bool (*KD_DeleteFile)(const char* path);                                          /*  30 */
  /* Files (31-44) */
  FileHandle* (*OpenFile)(const char* name, const char* mode);                         /*  31 */
  int32_t (*CloseFile)(FileHandle* file);                                              /*  32 */
  /* The length is a signed 32-bit number, so data beyond 2,147,483,647 bytes needs several calls. */
  int32_t (*ReadFileBytes)(void* buffer, int32_t length, FileHandle* file);            /*  33 */
  int32_t (*WriteFileBytes)(const void* data, int32_t length, FileHandle* file);       /*  34 */
  void (*FlushFile)(FileHandle* file);                                                 /*  35 */
  /* A signed 32-bit result cannot express positions from 2 GB upwards. */
  int32_t (*TellFile)(FileHandle* file);                                               /*  36 */
  kd_bool (*SeekFile)(FileHandle* file, int32_t offset, int32_t whence);               /*  37 */
  /* Keep the result in an int until it has been checked; narrowing it to char first loses any
     value outside the byte range. */
  int32_t (*ReadFileChar)(FileHandle* file);                                           /*  38 */
  /* Repeats an earlier operation in a slot of its own. It must stay, because every later entry is
     found by position. */
  kd_bool (*SeekFileAlias)(FileHandle* file, int32_t offset, int32_t whence);          /*  39: as 37 */
  int32_t (*TellFileAlias)(FileHandle* file);                                          /*  40: as 36 */
  /* Takes an element size and a count in the manner of fread, unlike ReadFileBytes, which takes
     one length. Win32 has a function of this name, but a struct member does not clash with it. */
  int32_t (*ReadFile)(void* buffer, int32_t size, int32_t count, FileHandle* file);    /*  41 */
  int32_t (*WriteFile)(const void* data, int32_t size, int32_t count, FileHandle* file); /*  42 */
  kd_bool (*FindFiles)(FileList* list, const char* folder, const char* wildcard, kd_bool recurse); /*  43 */
  void (*FreeFileList)(FileList* list);                                                /*  44 */
  /* HTTP (45-47) */
  int32_t (*HttpRequest)(int32_t kind, const char* url, const char* content_type, const void* data,
                         int32_t data_length, HttpBuffer* buffer, volatile int32_t* cancel_flag); /*  45 */
  HttpBuffer* (*HttpBufferInit)(HttpBuffer* buffer, int32_t size);                     /*  46 */
  void (*HttpBufferFree)(HttpBuffer* buffer);                                          /*  47 */
  /* Input state (48-51) */
  int32_t (*GetKey)(int32_t code);                                                     /*  48 */
  /* Codes index EngineCore.keys, so they must lie in 0 to 2047. For a key the value uses GetKey's
     bits: 3 is newly pressed and held, 0 is up. */
  void (*SetKey)(int32_t code, int32_t value);                                         /*  49 */
  /* Gamepad sticks are read here, since GetKey gives 0 for them. The left stick's y on pad 1 is
     code 1024 + 32 + 17 = 1073. */
  float (*GetAxis)(int32_t code);                                                      /*  50 */
  int32_t (*SetAxis)(int32_t code, float value);                                       /*  51 */
  /* Sounds and music (52-74) */
  Sound* (*GetSound)(const char* name);                                                /*  52 */
  Sound* (*LoadSound)(const char* name);                                               /*  53 */
  Sound* (*GetSoundEx)(const char* name, int32_t cache_mode);                          /*  54 */
  void (*ReleaseSound)(Sound* sound);                                                  /*  55 */
  void (*SetSoundCacheMode)(Sound* sound, int32_t mode);                               /*  56 */
  int32_t (*SetSoundMasterVolume)(float volume);                                      /*  57 */
  /* Keep the returned channel if the sound is to be changed later: entries 59 to 68 take a
     channel, not a Sound. */
  KdSoundChannel (*KD_PlaySound)(Sound* sound, float volume, float pan, float pitch);  /*  58 */
  void (*StopSound)(KdSoundChannel channel);                                           /*  59 */
  void (*SetSoundVolume)(KdSoundChannel channel, float volume);                        /*  60 */
  void (*SetSoundPan)(KdSoundChannel channel, float pan);                              /*  61 */
  void (*SetSoundPitch)(KdSoundChannel channel, float pitch);                          /*  62 */
  /* The setting is a float rather than a kd_bool, and the sound plug-in receives it as given. The
     prototype converts an int argument, so 1 arrives as 1.0f. */
  void (*SetSoundLooping)(KdSoundChannel channel, float looping);                      /*  63 */
  void (*SetSoundPaused)(KdSoundChannel channel, float paused);                        /*  64 */
  kd_bool (*IsSoundPlaying)(KdSoundChannel channel);                                   /*  65 */
  int32_t (*GetSoundPosition)(KdSoundChannel channel);                                 /*  66 */
  void (*FadeSound)(KdSoundChannel channel, float volume, float seconds);              /*  67 */
  /* A sound plug-in must accept the negative target. A linear fade from 1.0 to -0.1 over 1.1
     seconds passes silence after 1.0 second, before the fade ends. */
  void (*FadeOutSound)(KdSoundChannel channel, float seconds);                         /*  68: volume -0.1 */
  /* Returns no channel, so music is controlled through entries 70 to 74 and not through the
     channel operations. */
  void (*PlayMusic)(Sound* music, float volume, float fade_in_seconds);                /*  69 */
  kd_bool (*StopMusic)(float fade_out_seconds);                                        /*  70 */
  int32_t (*SetMusicMasterVolume)(float volume);                                       /*  71 */
  /* The slot has to remain so that GetPlayingMusic keeps index 73. */
  KdAnyArgumentsFn SetMusicLooping;                                                    /*  72: deprecated */
  Sound* (*GetPlayingMusic)(void);                                                     /*  73 */
  void (*SlideMusicVolume)(float target_volume, float seconds);                        /*  74 */
  /* Transforms and vertex callbacks (75-81) */
  void (*PushTransform)(const float* matrix16);                                        /*  75 */
  /* Each PushTransform needs its own pop. The stack has 32 levels and its top is -1 when empty, so
     the 32nd nested push takes the last slot, 31. */
  void (*PopTransform)(void);                                                          /*  76 */
  /* The destination must have room for 16 floats, 64 bytes. */
  float* (*GetTransform)(float* destination16);                                        /*  77 */
  void (*AddVertexCallback)(KdVertexCallback callback, void* argument);                /*  78 */
  void (*RemoveLastVertexCallback)(void);                                              /*  79 */
  /* Takes the function together with its argument, since one function can be registered several
     times with different arguments. */
  kd_bool (*RemoveVertexCallback)(KdVertexCallback callback, void* argument);          /*  80 */
  /* The vertex is not const and is changed in place; pass a copy if the original is still needed. */
  void (*ApplyVertexCallbacks)(RenderVertex* vertex);                                  /*  81 */
  /* Bitmaps (82-90) */
  Bitmap* (*GetBitmap)(const char* name);                                              /*  82 */
  Bitmap* (*GetBitmapEx)(const char* name, int32_t cache_mode);                        /*  83 */
  Bitmap* (*KD_LoadBitmap)(const char* name, int32_t cache_mode);                      /*  84 */
  void (*ReleaseBitmap)(Bitmap* bitmap);                                               /*  85 */
  kd_bool (*SaveBitmap)(Bitmap* bitmap, const char* path, int32_t quality);            /*  86 */
  void (*RefreshBitmap)(Bitmap* bitmap);                                               /*  87 */
  void (*SetBitmapCacheMode)(Bitmap* bitmap, int32_t mode);                            /*  88 */
  /* EngineCore has room for 768 bitmaps in all. Creating one under a new name in every frame at 60
     frames a second, without ReleaseBitmap, would use them up in 12.8 seconds. */
  Bitmap* (*CreateBitmap)(const char* name, int32_t width, int32_t height, int32_t kind); /*  89 */
  void (*SetBitmapFrame)(Bitmap* bitmap, int32_t index);                               /*  90 */
  /* Render target and state (91-101) */
  void (*Clear)(float red, float green, float blue);                                   /*  91 */
  /* Takes a width and height, whereas DrawBitmapPart describes its part by right and bottom edges. */
  kd_bool (*SetClipRect)(int32_t x, int32_t y, int32_t width, int32_t height);         /*  92 */
  void (*ResetClipRect)(void);                                                         /*  93 */
  /* A null target stands for the screen, as in EngineCore.render_target, so pass null to return to
     it after drawing into a bitmap. */
  kd_bool (*SetRenderTarget)(Bitmap* target);                                          /*  94 */
  void (*SetBlendMode)(int32_t mode);                                                  /*  95 */
  void (*SetFilterMode)(int32_t mode);                                                 /*  96 */
  void (*SetColor)(float red, float green, float blue);                                /*  97 */
  /* Alpha is set apart from the colour, and both stay in force for later drawing. Together they
     form EngineCore.color_word: full red at alpha 1 is 0xFFFF0000. */
  void (*SetAlpha)(float alpha);                                                       /*  98 */
  void (*SetTextFlags)(int32_t flags);                                                 /*  99 */
  void (*SetTextWidth)(float width);                                                   /* 100 */
  void (*SetTextTransform)(float scale_x, float scale_y, float angle);                 /* 101 */
  /* Drawing (102-116) */
  void (*DrawBitmap)(Bitmap* bitmap, float x, float y);                                /* 102 */
  /* The position is the bitmap's centre, not the x and y that DrawBitmap takes. */
  void (*DrawBitmapRotated)(Bitmap* bitmap, float center_x, float center_y, float angle, float scale); /* 103 */
  /* The digit in each pointer's name is the number of floats it must point at: two for a position,
     four for a colour. */
  void (*DrawBitmapBeam)(Bitmap* bitmap, const float* start2, const float* end2, float start_width,
                         float end_width, const float* start_color4, const float* end_color4); /* 104 */
  void (*DrawBitmapPart)(Bitmap* bitmap, float x, float y, float left, float top, float right, float bottom); /* 105 */
  /* The text is a printf-style format, so pass text from a variable through "%s"; a percent sign
     in it would otherwise be read as a conversion. */
  float (*PrintText)(Font* font, float x, float y, const char* format, ...);           /* 106 */
  void (*DrawRect)(float x, float y, float width, float height);                       /* 107 */
  /* Takes two end points, where DrawRect takes a corner and a size. */
  void (*DrawLine)(float x1, float y1, float x2, float y2);                            /* 108 */
  /* Expects four vertices. They are const here, unlike the vertex that ApplyVertexCallbacks
     changes. */
  void (*DrawBitmapQuad)(Bitmap* bitmap, const RenderVertex* quad);                    /* 109 */
  KdAnyArgumentsFn Unused110;                                                          /* 110: does nothing */
  int32_t (*DrawRawQuad)(Bitmap* bitmap, const RenderVertex* quad);                    /* 111 */
  KdAnyArgumentsFn Unused112;                                                          /* 112: as 110 */
  /* The last argument counts indices, not triangles: a quad built from two separate triangles
     passes 4 vertices and 6 indices. Each index must be below vertex_count, and 16 bits reach no
     further than vertex 65,535. */
  void (*DrawIndexedTriangles)(Bitmap* bitmap, const RenderVertex* vertices, int32_t vertex_count,
                               const uint16_t* indices, int32_t index_count);          /* 113 */
  /* Give it the same font, format and arguments as the PrintText call it prepares. To centre text
     200 wide in 640, draw at x = (640 - 200) / 2 = 220. */
  void (*MeasureText)(Font* font, float* width, float* height, const char* format, ...); /* 114 */
  float (*GetTextWidth)(Font* font, const char* format, ...);                          /* 115 */
  float (*GetTextHeight)(Font* font, const char* format, ...);                         /* 116 */
  /* Depth, perspective and render states (117-123) */
  void (*SetPerspective)(float near_plane, float eye_depth, float far_plane);          /* 117 */
  /* The depth stays set for later drawing, so code that changes it for a while should read
     GetDepth first and put that value back. */
  void (*SetDepth)(float z);                                                           /* 118 */
  float (*GetDepth)(void);                                                             /* 119 */
  void (*ClearDepth)(float z);                                                         /* 120 */
  /* The value is one byte, so pass a real 0 or 1: a masked bit such as 256 narrows to 0 and turns
     the state off. The three setters differ in value type, and the id decides which one to use. */
  void (*SetRenderStateb)(int32_t id, kd_bool value);                                  /* 121 */
  void (*SetRenderStatef)(int32_t id, float value);                                    /* 122 */
  void (*SetRenderStatei)(int32_t id, int32_t value);                                  /* 123 */
  /* Data, not an operation */
  KdShaderTable* shaders;                                                              /* 124 */
};

#endif
