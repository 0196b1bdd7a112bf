/*
 * Defines the macro through which another file includes the folder above.
 */
#pragma once
#define HIGH_OWN_HEADER "high/b.h"
