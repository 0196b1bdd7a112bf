#include "../../high/b.h"
