// The application control: the main loop alternating the main menu (page 0) and the
// question screen (page 1), the study-range settings, result recording and the score chart.
#pragma once

#include <cstdint>

#include "data/dataarrange.h"
#include "data/files.h"
#include "data/recordfile.h"
#include "data/strsel.h"
#include "quiz/controlques.h"
#include "quiz/keyinstr.h"
#include "quiz/qmis.h"
#include "screens/nenpyoumenu.h"

class ControlNenpyou : public virtual NenpyouMenu, public virtual ControlQues,
                       public virtual KeyInStr, public virtual QuesStrSel,
                       public virtual DataArrange, public virtual Files,
                       public virtual RecordFileGet, public virtual QuesBase {
public:
    ControlNenpyou();

    std::int16_t cn_status;      // 0 running, 1 ended or start-up failed, 2 ended at the set menu
    std::int16_t cn_drawntype;   // question type whose screen stands on page 1

    void cn_mainloop();
    void cn_menuloop();
    void cn_quesloop();
    void cn_drawpanel();

    void cn_takejunre();
    void cn_takemitudo();
    void cn_takejidai();

    void cn_record();
    void cn_chart();
};
