# Writes a module-definition file for the configured target: for 64-bit (-DSTRIP_SIZES=ON) names lose
# the 32-bit stdcall argument size ("@28"). Run with -DINPUT= -DOUTPUT= -DSTRIP_SIZES=ON|OFF.
file(READ ${INPUT} text)
if(STRIP_SIZES)
  string(REGEX REPLACE "@[0-9]+" "" text "${text}")
endif()
file(WRITE ${OUTPUT} "${text}")
