// The data readers as the host runs them: files through the engine file system (or straight
// from the disk before the engine interface exists) and reports through the log.
#pragma once

#include "data/data_source.h"
#include "data/dataman.h"

// Files: the engine file system (OpenFile, ReadFileBytes, CloseFile); a direct path, or any
// path before the engine interface exists, is read from the disk. Reports: PrintPopup for popups, Print and
// PrintEx for the rest; before the table exists, the standard output.
const DataSource* KDI_HostDataSource();

// The host's Dataman registry (configuration, manifests, font descriptions). Its databases
// live for the whole run.
DatamanRegistry* KDI_HostDatamanRegistry();
