// The HTTP client (kd entries 45 to 47): blocking HTTP/1.0 GET, POST and HEAD over plain sockets.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

int32_t KD_HttpRequest(int32_t kind, const char* url, const char* content_type, const void* data, int32_t data_length,
                       HttpBuffer* buffer, volatile int32_t* cancel_flag);
HttpBuffer* KD_HttpBufferInit(HttpBuffer* buffer, int32_t size);
void KD_HttpBufferFree(HttpBuffer* buffer);

// KD_HttpRequest that also tells the length the server announced for the body (-1 when it
// announced none, and so whether the body is known to be complete).
int32_t KDI_HttpRequestWithAnnouncement(int32_t kind, const char* url, const char* content_type, const void* data,
                                        int32_t data_length, HttpBuffer* buffer, volatile int32_t* cancel_flag,
                                        int64_t* announced);

// Limits that keep a stalled, dripping or hostile server from holding a thread or the memory
// forever. Breaking one ends the request with KD_HTTP_CANCELLED and a warning, except the
// connect time-out, which counts as a failed connection.
constexpr int32_t kKdHttpDefaultReceiveTimeoutMs = 30000;
constexpr int32_t kKdHttpDefaultConnectTimeoutMs = 20000;
constexpr int32_t kKdHttpDefaultLowSpeedBytes = 1024;
constexpr int32_t kKdHttpDefaultLowSpeedWindowMs = 30000;
constexpr int32_t kKdHttpDefaultHeadTimeLimitMs = 60000;
constexpr int64_t kKdHttpDefaultBodyLimit = INT64_C(256) * 1024 * 1024;
constexpr int32_t kKdHttpHeadLimit = 64 * 1024;
constexpr int32_t kKdHttpMaxRedirects = 8;

// A request fails when the server takes or sends nothing for this long (milliseconds, at least 1).
void KDI_SetHttpReceiveTimeout(int32_t milliseconds);
// A request fails when the connection is not made within this time (milliseconds, at least 1).
void KDI_SetHttpConnectTimeout(int32_t milliseconds);
// A request fails when fewer than bytes go either way in any window of that many milliseconds
// (counted from the connection, window after window). 0 bytes turns the check off.
void KDI_SetHttpLowSpeedLimit(int32_t bytes, int32_t window_milliseconds);
// A request fails when the response head has not ended this long after the request was sent.
void KDI_SetHttpHeadTimeLimit(int32_t milliseconds);
// A request fails when the body is announced or received beyond this many bytes (at most 2 GiB - 1).
void KDI_SetHttpBodyLimit(int64_t bytes);
