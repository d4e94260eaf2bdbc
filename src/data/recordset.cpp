// The record-set choice at start-up: listing the sets of the working folder, the
// record-set menu, and creating a new set from the typed names.
#include <algorithm>
#include <limits>
#include <string>

#include "data/recordfile.h"
#include "text/sjis.h"
#include "input/pc98.h"
#include "quiz/menufiles.h"

std::int16_t RecordFileGet::rf_getrfile()
{
    rf_stat = 0;
    recinf();
    rf_stat = rf_setnum == 0 ? new_rec() : sel_rec();
    return rf_stat;
}

void RecordFileGet::recinf()
{
    rf_setnum = 0;
    ffblk blk;
    int done = findfirst("rec*.rec", &blk);
    while (done == 0 && rf_setnum < kRecSetMax) {
        // A name that does not fit the name buffers would open another file.
        if (blk.ff_name.size() < rf_inffile.size()) {
            sjis::copy(rf_setfile[rf_setnum], blk.ff_name);
            sjis::copy(rf_inffile, blk.ff_name);
            if (rf_stat == 0) rf_stat = rf_inf();
            MenuFiles mf;
            mf.recinf(rf_setnum, rf_inffile.data(), rf_player.data(), f_title.data());
            ++rf_setnum;
        }
        done = findnext(&blk);
    }
}

std::int16_t RecordFileGet::sel_rec()
{
    rf_stat = 0;
    int c = 0;
    {
        MenuFiles mf;
        c = mf.recmenu(rf_setnum);
    }
    c = std::clamp(c, 0, rf_setnum + 1);
    if (c == rf_setnum + 1) {
        rf_stat = 2;
    } else if (c == rf_setnum) {
        rf_stat = new_rec();
    } else {
        rf_inffile = rf_setfile[c];
        rf_stat = rf_inf();
    }
    return rf_stat;
}

std::int16_t RecordFileGet::new_rec()
{
    if (rf_stat == 0) {
        target_dpp();
        whoplays();
    }
    rf_stat = rf_save_inf();
    if (rf_stat == 0) rf_ini();
    const std::int16_t mode = rf_mode;
    for (std::int16_t m = 0; m < 3; ++m) {
        rf_mode = m;
        rf_rec_def();
        if (rf_stat == 0) rf_stat = rf_save();
    }
    rf_mode = mode;
    return rf_stat;
}

void RecordFileGet::target_dpp()
{
    machine::ConsoleIn& in = con_in();
    for (;;) {
        {
            MenuFiles mf;
            mf.get_recname(f_datfile.data(), f_title.data());
        }
        con_out().flush();
        char name[4] = {};
        in.word(name);
        const std::string ext = f_recext;
        const std::string inf = "rec" + std::string(name) + ext;
        const std::string score[3] = {"ar" + std::string(name) + ext, "br" + std::string(name) + ext,
                                      "cr" + std::string(name) + ext};
        // The name becomes part of four file names, and an existing set is never
        // replaced, whatever the case of its names: anything else is asked again, with
        // the bell, so that the user hears the name was refused and not lost.
        if (rf_name_ok(name) && !dos_exists(inf.c_str()) && !dos_exists(score[0].c_str()) &&
            !dos_exists(score[1].c_str()) && !dos_exists(score[2].c_str())) {
            sjis::copy(f_recname, name);
            sjis::copy(rf_inffile, inf);
            for (int m = 0; m < 3; ++m) sjis::copy(rf_file[m], score[m]);
            return;
        }
        in.ignore(std::numeric_limits<std::size_t>::max(), '\n');
        con_out() << '\a';
    }
}

void RecordFileGet::whoplays()
{
    {
        MenuFiles mf;
        mf.get_playername();
    }
    con_out().flush();
    machine::ConsoleIn& in = con_in();
    in.ignore(20, '\n');
    std::string word;
    in >> word;
    clrscr();
    if (!word.empty()) sjis::copy(rf_player, word);
}
