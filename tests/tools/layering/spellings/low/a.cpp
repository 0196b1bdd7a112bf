#include "low/c.h"
#include "../high/b.h"
