/*
 * Keeps the flags that say which eras, regions and importance levels are studied, and tests
 * questions against them. da_set_code builds the lesson table from the era flags and the era
 * names, so the question data has to be read before it.
 */
#include "data/dataarrange.h"

#include <algorithm>

#include "text/sjis.h"

namespace {

int within_table(int n) { return std::clamp(n, 0, kJidaiMax); }

} // namespace

DataArrange::DataArrange()
{
    da_seljidai.fill(1);
    da_seljunre.fill(1);
    da_selmitudo.fill(1);
    da_lessel.fill(0);
}

DataArrange::~DataArrange() = default;

void DataArrange::da_set_code()
{
    da_lescount = static_cast<std::int16_t>(within_table(dc_jidainum));
    for (int i = 0; i < da_lescount; ++i) {
        da_lessel[i] = da_seljidai[i];
        sjis::copy(da_lesname[i], sjis::view(dc_jidainame[i]));
    }
}

void DataArrange::da_ini_lesson(int v)
{
    const auto flag = static_cast<std::int16_t>(v);
    for (int i = 0, n = within_table(dc_jidainum); i < n; ++i) da_seljidai[i] = flag;
    for (int i = 0, n = within_table(da_lescount); i < n; ++i) da_lessel[i] = flag;
}

bool DataArrange::da_inrange(int q) const
{
    // Checked first because q indexes the three tables below; an unclassified question holds -1
    // there, which the lambda turns down.
    if (q < 0 || static_cast<std::size_t>(q) >= kQuesTable) return false;
    const auto flag = [](const std::array<std::int16_t, kJidaiMax>& t, int i) {
        return i >= 0 && i < kJidaiMax && t[i] != 0;
    };
    return flag(da_seljidai, dc_jidai[q]) && flag(da_seljunre, dc_junre[q]) && flag(da_selmitudo, dc_mitudo[q]);
}
