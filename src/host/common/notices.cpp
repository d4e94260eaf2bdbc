/*
 * Builds the bilingual messages and decides when a save failure is worth telling. SaveFailures
 * keeps one entry per failing file with the last reason told.
 */
#include "host/common/notices.h"

#include <algorithm>

namespace host {
namespace {

// A char8_t literal does not convert to std::string; the cast keeps its UTF-8 bytes unchanged.
std::string text(const char8_t* s) { return reinterpret_cast<const char*>(s); }

} // namespace

std::string folder_taken_text(const std::string& folder) {
    return text(u8"トキノワタリ帖は、このデータフォルダーですでに動いています。\n") + folder +
           text(u8"\n一つのフォルダーで同時に二つは動かせません。動いている方を終えてから始めてください。\n\n"
                u8"トキノワタリ帖 is already running on this data folder:\n") +
           folder + "\nTwo of them cannot run on one folder at once. End the one that runs, then start again.";
}

std::string save_failed_text(const std::string& file, const std::string& why) {
    return text(u8"ファイルを保存できませんでした。\nファイル: ") + file + text(u8"\n理由: ") + why +
           text(u8"\nこの回の結果は残りません。\n\nA file could not be saved.\nFile: ") + file + "\nReason: " + why +
           "\nThe results of this run are not kept.";
}

std::string SaveFailures::on_save(const std::string& file, bool ok, const std::string& why) {
    const auto it = std::find_if(told_.begin(), told_.end(), [&](const Told& t) { return t.file == file; });
    if (ok) {
        // Dropping the entry makes the next failure of this file news again, even for the same
        // reason.
        if (it != told_.end()) told_.erase(it);
        return {};
    }
    if (it != told_.end() && it->why == why) return {};
    // A new reason replaces the old one, so alternating reasons are told each time.
    if (it != told_.end()) it->why = why;
    else told_.push_back({file, why});
    return save_failed_text(file, why);
}

} // namespace host
