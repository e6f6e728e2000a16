// Named platform services (kd entry 22).
#pragma once

// The answer text lives in an engine-owned buffer until the next call; null when unanswered.
const char* KD_ExtensionCall(const char* name, const char* argument);
