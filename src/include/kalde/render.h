/*
 * The render implementation interface: the vertex record, the render constants and the RendImp object
 * that a render plug-in returns from KALDE_RendImp_GetInterface.
 */
#ifndef KALDE_RENDER_H
#define KALDE_RENDER_H

#include "base.h"

/*
 * One vertex, 24 bytes on every target. A quad is four vertices: top-left, top-right, bottom-left,
 * bottom-right of the unrotated sprite, drawn as the triangles (0, 1, 2) and (1, 2, 3).
 */
struct RenderVertex {
  float x, y, z;   /* pixels of the current target, y downwards; z the host's current depth */
  uint32_t color;  /* 0xAARRGGBB when the pixel order is KD_PIXEL_ORDER_BGRA */
  float u, v;
};

#define KD_QUAD_VERTEX_COUNT 4

/* A vertex callback: rewrites count vertices in place; argument is the one given when it was added. */
typedef void (*KdVertexCallback)(RenderVertex* vertices, int32_t count, void* argument);

/* GetPixelOrder results: 1 means 32-bit words 0xAARRGGBB (bytes B, G, R, A); anything else R, G, B, A. */
enum { KD_PIXEL_ORDER_RGBA = 0, KD_PIXEL_ORDER_BGRA = 1 };

/* SetBlendMode modes. */
enum { BLEND_ALPHA = 0, BLEND_ADD = 1, BLEND_NONE = 2, BLEND_MULTIPLY = 3, BLEND_MULTIPLY_ADD = 4 };

/* SetTextFlags alignment bits. Without any, lines start at x and the first line's top is at y.
 * KD_TEXT_CENTER is used when KD_TEXT_RIGHT is clear, KD_TEXT_MIDDLE when KD_TEXT_BOTTOM is clear. */
enum {
  KD_TEXT_RIGHT = 1,  /* lines end at x */
  KD_TEXT_BOTTOM = 2, /* the block ends at y */
  KD_TEXT_MIDDLE = 4, /* the block is centred on y */
  KD_TEXT_CENTER = 8  /* lines are centred on x */
};

/* SetFilterMode modes. */
enum { FILTER_POINT = 0, FILTER_LINEAR = 1 };

/* Render state ids of SetRenderStateb/f/i. */
enum { RS_DEPTH_TEST = 10, RS_DEPTH_WRITE = 11, RS_CULL_MODE = 12 };

/* RS_CULL_MODE values. */
enum { KD_CULL_NONE = 0, KD_CULL_CLOCKWISE = 1, KD_CULL_COUNTER_CLOCKWISE = 2 };

/* BeginFrame eye numbers. */
enum { KD_EYE_MONO = 0, KD_EYE_FIRST = 1, KD_EYE_SECOND = 2 };

#ifdef __cplusplus
/*
 * The render implementation object. Its table holds exactly these 44 operations in this order and no
 * destructor, so that plug-ins built by any compiler that follows the platform's object convention
 * fit the host. Never reorder, insert or remove an operation: reserved slots keep their place.
 * The host never deletes the object; it lives until its library is unloaded.
 */
struct RendImp {
  virtual bool IsSupported() = 0;                                   /*  0 */
  virtual bool IsThreadSafe() = 0;                                  /*  1 */
  virtual const char* GetName() = 0;                                /*  2 */
  virtual bool IsResolutionSupported(int32_t width, int32_t height) = 0; /*  3 */
  virtual int32_t GetPixelOrder() = 0;                              /*  4 */
  virtual bool Init(KdTable* kd, EngineCore* core, ProgramParameters* parameters) = 0; /*  5 */
  virtual bool ChangeDisplayMode(int32_t width, int32_t height, bool windowed) = 0; /*  6 */
  virtual void Shutdown() = 0;                                      /*  7 */
  virtual void SetActive(bool active) = 0;                          /*  8 */
  virtual bool SetRenderTarget(Bitmap* target) = 0;                 /*  9: null means the back buffer */
  virtual bool Reserved10(void* unused) = 0;                        /* 10: never called */
  virtual bool CreateRenderTarget(Bitmap* bitmap) = 0;              /* 11 */
  virtual bool UploadBitmap(Bitmap* bitmap) = 0;                    /* 12 */
  virtual void ReleaseHardwareData(BitmapHardwareData* hw) = 0;     /* 13: a block, possibly a copy */
  virtual bool PrepareShader(Shader* shader) = 0;                   /* 14 */
  virtual void ReleaseShader(Shader* shader) = 0;                   /* 15: never called */
  virtual void SetShader(Shader* shader) = 0;                       /* 16 */
  virtual void SetShaderParameter(Shader* shader, int32_t index, const void* value32) = 0; /* 17 */
  virtual void SetShaderTexture(int32_t stage, Bitmap* bitmap) = 0; /* 18 */
  virtual void DrawShaderQuad(Bitmap* bitmap, const RenderVertex* quad) = 0; /* 19 */
  virtual void BeginFrame(int32_t eye) = 0;                         /* 20 */
  virtual void EndFrame() = 0;                                      /* 21: presents */
  virtual void Flush() = 0;                                         /* 22 */
  virtual void Clear(float red, float green, float blue) = 0;       /* 23 */
  virtual void ClearDepth(float depth) = 0;                         /* 24 */
  virtual void SetTransform(const float* matrix16) = 0;             /* 25: row by row, translation in 3, 7, 11 */
  virtual bool SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0; /* 26 */
  virtual void SetBlendMode(int32_t mode) = 0;                      /* 27 */
  virtual void SetFilterMode(int32_t mode) = 0;                     /* 28 */
  virtual void DrawQuad(Bitmap* bitmap, const RenderVertex* quad) = 0; /* 29 */
  virtual void DrawColorQuad(const RenderVertex* quad) = 0;         /* 30 */
  virtual void DrawLine(float x1, float y1, float x2, float y2) = 0; /* 31 */
  virtual bool SetEngineInterface(KdTable* kd) = 0;                 /* 32 */
  virtual const char* ExtensionCall(const char* name, const char* parameter) = 0; /* 33 */
  virtual void Reserved34() = 0;                                    /* 34: never called */
  virtual void Reserved35() = 0;                                    /* 35: never called */
  virtual void SetPerspective(float near_plane, float eye_depth, float far_plane) = 0; /* 36 */
  virtual void DrawIndexedTriangles(Bitmap* bitmap, const RenderVertex* vertices, int32_t vertex_count,
                                    const uint16_t* indices, int32_t index_count) = 0; /* 37 */
  virtual void SetRenderStateb(int32_t id, bool value) = 0;         /* 38 */
  virtual void SetRenderStatef(int32_t id, float value) = 0;        /* 39 */
  virtual void SetRenderStatei(int32_t id, int32_t value) = 0;      /* 40 */
  virtual void ResetRenderStates() = 0;                             /* 41 */
  virtual void ResetViewport() = 0;                                 /* 42 */
  virtual void ApplyShaderConstants(Shader* shader) = 0;            /* 43 */

 protected:
  /* Not virtual on purpose (no table entry); protected so nobody deletes through the interface. */
  ~RendImp() {}
};
#endif

#define KD_RENDIMP_OPERATION_COUNT 44
#define KD_RENDIMP_EXPORT_NAME "KALDE_RendImp_GetInterface"

/* The plug-in export: no arguments; the same object on every call, or null when it cannot be made. */
typedef RendImp* (*KdRendImpGetInterfaceFn)(void);

#endif
