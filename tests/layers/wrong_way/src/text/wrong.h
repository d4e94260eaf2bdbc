#pragma once
#include "text/cp932.h"
#include "machine/machine.h"
