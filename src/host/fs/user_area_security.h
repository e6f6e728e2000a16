// The access list of folders created under user://.
#pragma once

// Builds the security descriptor for a new folder under user:// (a PSECURITY_DESCRIPTOR the
// caller releases with LocalFree), or null when the system cannot build it.
void* KDI_CreateUserAreaSecurityDescriptor();
