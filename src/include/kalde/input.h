/*
 * The input implementation interface: the object an input plug-in returns from
 * KALDE_InputImp_GetInterface. The host calls only the operations listed; the reserved slots keep
 * their places so that the table order stays fixed.
 */
#ifndef KALDE_INPUT_H
#define KALDE_INPUT_H

#include "base.h"

#ifdef __cplusplus
struct InputImp {
  virtual bool IsSupported() = 0;              /* 0: false unloads the library */
  virtual void Reserved1() = 0;                /* 1: never called */
  virtual bool Init(EngineCore* core) = 0;     /* 2: result ignored */
  virtual void Shutdown() = 0;                 /* 3 */
  virtual void SetActive(bool active) = 0;     /* 4 */
  virtual void BeginFrame() = 0;               /* 5 */
  virtual void EndFrame() = 0;                 /* 6 */
  virtual void Reserved7() = 0;                /* 7: never called */
  virtual int32_t ExtensionCall(const char* name, void* argument) = 0; /* 8: non-zero when handled */

 protected:
  ~InputImp() {}
};
#endif

#define KD_INPUTIMP_EXPORT_NAME "KALDE_InputImp_GetInterface"
/* Room the host keeps for input plug-ins. */
#define KD_MAX_INPUT_IMPS 8

typedef InputImp* (*KdInputImpGetInterfaceFn)(void);

#endif
