// The HTTP client (kd entries 45 to 47): blocking HTTP/1.0 GET, POST and HEAD over plain sockets.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

int32_t KD_HttpRequest(int32_t kind, const char* url, const char* content_type, const void* data, int32_t data_length,
                       HttpBuffer* buffer, volatile int32_t* cancel_flag);
HttpBuffer* KD_HttpBufferInit(HttpBuffer* buffer, int32_t size);
void KD_HttpBufferFree(HttpBuffer* buffer);

// Limits that keep a stalled or hostile server from holding a thread or the memory forever.
constexpr int32_t kKdHttpDefaultReceiveTimeoutMs = 30000;
constexpr int64_t kKdHttpDefaultBodyLimit = INT64_C(256) * 1024 * 1024;
constexpr int32_t kKdHttpHeadLimit = 64 * 1024;
constexpr int32_t kKdHttpMaxRedirects = 8;

// A request fails when the server sends nothing for this long (milliseconds, at least 1).
void KDI_SetHttpReceiveTimeout(int32_t milliseconds);
// A request fails when the body is announced or received beyond this many bytes (at most 2 GiB - 1).
void KDI_SetHttpBodyLimit(int64_t bytes);
