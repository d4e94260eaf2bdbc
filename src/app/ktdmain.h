// The one application object: start-up, the run and shutdown.
#pragma once

#include "app/controlnenpyou.h"

class Main : public ControlNenpyou {
public:
    void m_def();
    void m_systemset();
    void m_main();
};
