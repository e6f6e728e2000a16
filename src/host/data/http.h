// The HTTP client (kd entries 45 to 47).
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

int32_t KD_HttpRequest(int32_t kind, const char* url, const char* content_type, const void* data, int32_t data_length,
                       HttpBuffer* buffer, volatile int32_t* cancel_flag);
HttpBuffer* KD_HttpBufferInit(HttpBuffer* buffer, int32_t size);
void KD_HttpBufferFree(HttpBuffer* buffer);
