// Filling the kd table, the one table through which programs and plug-ins reach the engine.
#pragma once

// Stores every operation at its fixed position and the shader table's address in entry 124.
// Writes the same values on every call and never moves the table, so holders keep its address.
void KDI_BuildEngineInterface();

// The operation of entries 110 and 112: takes whatever it is given and does nothing.
void KDI_DoNothing(...);
