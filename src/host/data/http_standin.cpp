// Stand-in until the HTTP client lands: no connection is ever made.
#include <cstring>

#include "data/http.h"

int32_t KD_HttpRequest(int32_t, const char*, const char*, const void*, int32_t, HttpBuffer*, volatile int32_t*) {
  return KD_HTTP_NO_SOCKET;
}
HttpBuffer* KD_HttpBufferInit(HttpBuffer* buffer, int32_t) {
  if (buffer) memset(buffer, 0, sizeof *buffer);
  return buffer;
}
void KD_HttpBufferFree(HttpBuffer*) {}
