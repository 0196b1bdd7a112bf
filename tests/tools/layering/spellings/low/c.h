#pragma once
#include <high/b.h>
#include <vector>
#include "../low/d.h"
