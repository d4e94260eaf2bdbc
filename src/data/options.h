// The user's settings and the environment file that carries them between runs.
#pragma once

#include <cstdint>

#include "data/files.h"

class Options : public virtual Files {
public:
    Options();

    std::int16_t o_siken = 0;    // 1 test, else practice
    std::int16_t o_random = 0;   // 1 shuffled question order
    std::int16_t o_sound = 0;    // 1 tunes on
    std::int16_t o_junre = 0;    // region choice 0-3 (3 all)
    std::int16_t o_reserve = 0;  // carried unchanged
    std::int16_t o_qtype = 0;    // 0 year entry, 1 ordering, 2 one question one answer
    std::int16_t o_mouse = 0;    // set from the mouse check, not stored
    std::int16_t o_spare = 0;    // carried unchanged
    std::int16_t o_mitudo = 0;   // importance choice 0-2 (2 both)

    // 0 when the file was opened (whatever it held), 1 when not.
    std::int16_t o_load_np();
    // 0 when the file was written, 1 when not.
    std::int16_t o_save_np();
};
