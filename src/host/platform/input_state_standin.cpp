// Stand-in until the input state table lands: every state reads 0.
#include "platform/input_state.h"

int32_t KD_GetKey(int32_t) { return 0; }
void KD_SetKey(int32_t, int32_t) {}
float KD_GetAxis(int32_t) { return 0.0f; }
int32_t KD_SetAxis(int32_t code, float) { return code; }
