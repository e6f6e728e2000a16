/*
 * Resource records shared by the host, the program library and the plug-ins.
 *
 * The host owns every record in its tables; programs and plug-ins keep pointers to them while their
 * reference counts keep them alive. The offsets in the comments are those of the 32-bit build, which
 * separately built libraries depend on. The 64-bit build keeps the same members in the same order with
 * natural alignment, so pointers widen to 8 bytes and the records grow (sizes are given per record).
 */
#ifndef KALDE_RESOURCES_H
#define KALDE_RESOURCES_H

#include "base.h"

/* Cache modes: what a record keeps in memory. */
enum {
  CACHE_NOTHING = 0,
  CACHE_SYSMEM = 2,   /* decoded pixels */
  CACHE_GPUMEM = 4,   /* the renderer's texture */
  CACHE_FIND_ONLY = 16 /* look the name up, never create */
};

/* How the renderer pads a bitmap inside its texture (Bitmap.pack_mode). */
enum {
  PAD_EXPAND = 0,
  PAD_TRANSPARENT = 2,
  NO_PADDING = 3
};

/* Bitmap.flags bits. */
enum {
  KD_BITMAP_HAS_ALPHA = 1,
  KD_BITMAP_RELOADABLE = 2,
  KD_BITMAP_RENDER_TARGET = 4,
  KD_BITMAP_COUNTED_BY_GET = 8
};

/* Bitmap.load_state values; drawing needs KD_LOAD_READY. */
enum {
  KD_LOAD_FREE = 0,
  KD_LOAD_NOT_LOADED = 1,
  KD_LOAD_LOADING = 2,
  KD_LOAD_READY = 3
};

/* Sound.flags and Font.flags bit: the one reference a Get operation adds has been taken. */
enum { KD_RESOURCE_COUNTED_BY_GET = 1 };

/* Bitmap kinds of CreateBitmap. */
enum { KD_BITMAP_KIND_PLAIN = 0, KD_BITMAP_KIND_RENDER_TARGET = 1 };

/* Shader.type values. */
enum { KD_SHADER_PLAIN = 0, KD_SHADER_DOT3_DIRECTIONAL = 1 };

/*
 * The renderer's data for one bitmap: the last 60 bytes of every Bitmap (72 on 64-bit: texture at 32,
 * private words at 40). The render implementation owns it; the host copies whole blocks around
 * (release queue, sequence frames), and copies `texture` together with the private words.
 */
struct BitmapHardwareData {
  uint8_t ready;            /*  0: the renderer holds a texture for this bitmap */
  uint8_t reserved_1[3];
  float u0, v0, u1, v1;     /*  4: texture coordinates of the pixels inside the texture */
  int32_t texture_width;    /* 20 */
  int32_t texture_height;   /* 24 */
  void* texture;            /* 28: the renderer's texture object */
  uint32_t private_words[7]; /* 32: reserved for the renderer */
};

/* One image: 156 bytes on 32-bit, 208 on 64-bit (hardware data at 136). */
struct Bitmap {
  char* name;               /*  0: heap copy; null marks a free position; "!" starts a placeholder */
  uint8_t reserved_4[2];
  int16_t ref_count;        /*  6 */
  int8_t cache_mode;        /*  8: CACHE_* bits */
  uint8_t reserved_9[3];
  EngineMutex* lock;        /* 12: guards loading and uploading */
  uint8_t reserved_16[4];
  char* file_name;          /* 20: the file that was loaded for a name without extension */
  int32_t width;            /* 24: size used for drawing */
  int32_t height;           /* 28 */
  uint32_t* pixels;         /* 32: 32-bit pixels in the renderer's pixel order, or null */
  int32_t source_width;     /* 36: pixel buffer width when it differs from width, else 0 */
  int32_t source_height;    /* 40 */
  uint8_t reserved_44[4];
  uint8_t flags;            /* 48: KD_BITMAP_* bits */
  uint8_t reserved_49;
  int16_t load_state;       /* 50: KD_LOAD_* */
  int16_t pack_mode;        /* 52: PAD_EXPAND, PAD_TRANSPARENT or NO_PADDING */
  uint8_t reserved_54[2];
  Bitmap* same_as;          /* 56: a sequence frame with identical pixels */
  Bitmap* frames;           /* 60: heap array of frame_count frame records */
  int32_t frame_count;      /* 64 */
  Bitmap* atlas;            /* 68: a sequence's atlas record */
  int32_t frame_number;     /* 72 */
  float frame_rate;         /* 76 */
  uint8_t reserved_80[16];
  BitmapHardwareData hw;    /* 96 */
};

/* One sound: 84 bytes on 32-bit, 96 on 64-bit. */
struct Sound {
  char* name;               /*  0: heap copy; null marks a free position */
  uint8_t reserved_4[2];
  int16_t ref_count;        /*  6 */
  int8_t cache_mode;        /*  8: CACHE_GPUMEM while the implementation holds the data */
  uint8_t reserved_9[11];
  char* file_name;          /* 20: the path found by the extension search */
  uint8_t flags;            /* 24: KD_RESOURCE_COUNTED_BY_GET */
  uint8_t reserved_25[11];
  float imp_value_36;       /* 36..52: the sound implementation's values, set by the host at creation */
  int32_t imp_value_40;
  float imp_value_44;
  int32_t imp_value_48;
  int32_t imp_value_52;
  uint32_t last_start;      /* 56: GetTime of the last accepted PlaySound */
  uint8_t reserved_60[16];
  int32_t memory_size;      /* 76: bytes the implementation holds for this sound */
  void* imp_data;           /* 80: the implementation's handle for the loaded data */
};

/* Whether a resource loaded. GetBitmap, LoadBitmap, GetSound, LoadSound, GetFont and LoadFont
 * return a record for a name whose file is missing too (so that the name stays registered and a
 * later file can fill it); these tell a missing resource from a loaded one. */

/* A bitmap has something to draw: pixels, a texture, or frames. False while a worker still loads it. */
static inline kd_bool KdBitmapLoaded(const Bitmap* bitmap) {
  return bitmap && (bitmap->pixels || bitmap->hw.ready || bitmap->frame_count > 0) ? 1 : 0;
}

/* The sound's file was found when it was last loaded (with or without an audio device). */
static inline kd_bool KdSoundFound(const Sound* sound) { return sound && sound->file_name ? 1 : 0; }

/* One glyph of a font: 172 bytes on 32-bit, 232 on 64-bit. */
struct Glyph {
  uint32_t code;            /*  0: Unicode code point (UTF-8 fonts) */
  int16_t offset_x;         /*  4 */
  int16_t offset_y;         /*  6 */
  int16_t advance;          /*  8 */
  uint8_t reserved_10[2];
  int8_t* kern;             /* 12: glyph_count entries added to the advance, or null */
  Bitmap bitmap;            /* 16: the glyph image; its hardware data points into the atlas */
};

/*
 * One font: 216 bytes on 32-bit, 280 on 64-bit (atlas at 72).
 * The head (name, ref_count, cache_mode) sits where it sits in Bitmap and Sound.
 */
struct Font {
  char* name;               /*  0: requested name, also the file path */
  uint8_t reserved_4[2];
  int16_t ref_count;        /*  6 */
  int8_t cache_mode;        /*  8 */
  uint8_t flags;            /*  9: KD_RESOURCE_COUNTED_BY_GET */
  kd_bool utf8;             /* 10: glyphs keyed by code point; else 256 LATIN-1 glyphs by byte */
  uint8_t reserved_11;
  int32_t baseline;         /* 12 */
  int32_t height;           /* 16: cell height in font pixels */
  int32_t line_height;      /* 20 */
  Glyph* glyphs;            /* 24: glyph_count glyphs */
  int32_t glyph_count;      /* 28 */
  float scale;              /* 32: 1.0, or the factor of a configured pixel height */
  uint8_t reserved_36[24];
  Bitmap atlas;             /* 60: the texture that holds every glyph image */
};

/* A font has glyphs: its file was read, or generated from its sources. */
static inline kd_bool KdFontLoaded(const Font* font) { return font && font->glyphs && font->glyph_count > 0 ? 1 : 0; }

/* One shader record: 108 bytes on 32-bit, 112 on 64-bit. */
struct Shader {
  char* name;               /*  0: heap copy; "!NONE" for a null name */
  int16_t registered;       /*  4: 1 for every registered shader */
  int16_t type;             /*  6: KD_SHADER_* */
  uint8_t constants_applied; /* 8: owned by the render implementation */
  uint8_t reserved_9[3];
  uint32_t parameters[24];  /* 12: 32-bit values written by SetShaderParameter */
};

#endif
