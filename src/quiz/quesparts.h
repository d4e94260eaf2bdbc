// The three question modes: year entry, ordering and one question one answer. Each has a
// show operation (the set at the start of a run), an ask operation (one question, until
// it is answered right or ESC) and, for the first two, a redo preparation.
#pragma once

#include "data/dataarrange.h"
#include "data/files.h"
#include "data/recordfile.h"
#include "data/strsel.h"
#include "quiz/keyinstr.h"
#include "quiz/qmis.h"

class QuesParts : public virtual KeyInStr,
                  public virtual Files,
                  public virtual DataArrange,
                  public virtual RecordFileGet,
                  public virtual QuesStrSel,
                  public virtual QuesBase {
public:
    // Year entry.
    void q_draw_nengou();
    void q_unit_nengou();
    void q_redraw_nengou();

    // Ordering.
    void q_draw_jiken();
    void q_unit_jiken();
    void q_oxloop_jiken();
    void q_key_jiken();
    void q_redraw_jiken();

    // One question, one answer.
    void q_draw_itimon();
    void q_unit_itimon();
    void q_oxloop_itimon();
    void q_key_itimon();

protected:
    // Set questions in use: dq_num kept within the slots.
    int q_count() const;
    // Era name of set question q (empty for an era number outside the lesson table).
    const char* q_era(int q) const;
    // Right and wrong signals: the tunes when sound is on, else the bell for a miss.
    void q_sound_right();
    void q_sound_wrong();
};
