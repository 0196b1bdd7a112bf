#include "low/names.h"
#include HIGH_OWN_HEADER
