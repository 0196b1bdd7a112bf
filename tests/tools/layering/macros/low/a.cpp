// Reaches the folder above through a macro of its own.
#define LOW_PLANTED_HEADER "high/b.h"
#include LOW_PLANTED_HEADER
