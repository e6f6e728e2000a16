/*
 * Basic types shared by every contract header.
 *
 * These headers are compiled by separately built program libraries and plug-ins, in C99 or C++, with or
 * without <windows.h>. They therefore use only <stddef.h> and <stdint.h>, plain records with natural
 * alignment, and no names that windows.h defines as macros (see kd_table.h for the naming rule).
 */
#ifndef KALDE_BASE_H
#define KALDE_BASE_H

#include <stddef.h>
#include <stdint.h>

/* A flag argument or result of a kd operation: one byte, 0 or 1. */
typedef unsigned char kd_bool;

/* Records that cross the module boundary. Every record is a struct with the same tag and typedef name,
 * so a forward declaration works the same way in C and C++. */
typedef struct KdTable KdTable;
typedef struct KdShaderTable KdShaderTable;
typedef struct EngineCore EngineCore;
typedef struct ScreenInfo ScreenInfo;
typedef struct ProgramInterface ProgramInterface;
typedef struct ProgramParameters ProgramParameters;
typedef struct Bitmap Bitmap;
typedef struct BitmapHardwareData BitmapHardwareData;
typedef struct Sound Sound;
typedef struct Font Font;
typedef struct Glyph Glyph;
typedef struct Shader Shader;
typedef struct RenderVertex RenderVertex;
typedef struct FileHandle FileHandle;
typedef struct FileList FileList;
typedef struct HttpBuffer HttpBuffer;

/* Host-owned objects that programs and plug-ins only hold by pointer; the host defines them. */
typedef struct EngineMutex EngineMutex;
typedef struct OpenedFile OpenedFile;

/* Plug-in interface objects. In C++ they are abstract structs (render.h, sound.h, input.h);
 * in C they stay opaque. */
typedef struct RendImp RendImp;
typedef struct SoundImp SoundImp;
typedef struct InputImp InputImp;

#endif
