#include "quiz/menufiles.h"
#include <SDL.h>
