/*
 * All KALDE contract headers: what a program library or a plug-in builds against.
 */
#ifndef KALDE_KALDE_H
#define KALDE_KALDE_H

#include "base.h"
#include "log_level.h"
#include "resources.h"
#include "render.h"
#include "sound.h"
#include "input.h"
#include "services.h"
#include "program.h"
#include "kd_table.h"
#include "engine_core.h"

#endif
