/*
 * Records of the file, HTTP and thread services that programs use through the kd table.
 */
#ifndef KALDE_SERVICES_H
#define KALDE_SERVICES_H

#include "base.h"

/* Path targets of GetPath and GetPathEx: the root folder whose prefix starts the path. */
enum {
  KD_TARGET_USER_DATA = 0,        /* user:// in the per-user data folder */
  KD_TARGET_SHARED_USER_DATA = 1, /* user:// in the all-users data folder (where user:// maps) */
  KD_TARGET_DOCUMENTS = 2,        /* user:// in the documents folder */
  KD_TARGET_PROGRAM = 3,          /* res:// beside the host executable */
  KD_TARGET_DESKTOP = 4           /* res:// on the desktop */
};

/* SeekFile origins. */
enum { KD_SEEK_SET = 0, KD_SEEK_CUR = 1, KD_SEEK_END = 2 };

/* An open file as OpenFile returns it. Programs may read name and size; file is the host's. */
struct FileHandle {
  char* name;        /* 0: the file's name, owned by the file */
  int32_t size;      /* 4: size in bytes when it was opened */
  OpenedFile* file;  /* 8 (16 on 64-bit): the open file object */
};

/* Names found by FindFiles, released by FreeFileList. The caller owns the record, the host the names.
 * FindFiles into a list that still holds names frees them first. */
struct FileList {
  char** names;      /* paths relative to the search path they were found under */
  int32_t count;
};

/* HttpRequest kinds. */
enum { KD_HTTP_POST = 1, KD_HTTP_GET = 2, KD_HTTP_HEAD = 3 };

/* HttpRequest results besides 200 (a redirect returns the redirected request's result). */
enum {
  KD_HTTP_OK = 200,
  KD_HTTP_BAD_URL = -1,
  KD_HTTP_NO_SOCKET = -2,
  KD_HTTP_FAILED_STATUS = -3,
  KD_HTTP_CANCELLED = -4,
  KD_HTTP_HOST_NOT_FOUND = -5,
  KD_HTTP_CONNECT_FAILED = -6
};

/* A response buffer. The caller owns the record; data belongs to whoever holds the record. */
struct HttpBuffer {
  char* data;        /* the body followed by a 0 byte */
  int32_t reserved;  /* always 0 */
  int32_t length;    /* bytes received */
  int32_t expected;  /* Content-Length, or length when none was announced */
};

/* A worker thread's function (KD_CreateThread); it gets the argument and its end is its return. */
typedef void (*KdThreadFunction)(void* argument);

#endif
