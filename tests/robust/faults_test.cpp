// Faults found by the fuzz targets and the bad-input tests, each kept as the case that
// showed it.
#include <gtest/gtest.h>

#include <string>

#include "support/app_folder.h"
#include "data/datacode.h"
#include "data/options.h"
#include "data/recordfile.h"
#include "text/sjis.h"
#include "formats/textscan.h"
#include "support/sandbox.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

using namespace std::string_literals;

namespace {

// A NUL byte at the start of a word was kept as part of it, so the word was stored empty;
// a new record set takes the title of the last set listed and wrote it back as an empty
// line, which made the new set's information file unreadable.
TEST(FoundFaults, ANulByteSeparatesWords)
{
    const std::string text = "\0\0ab\0cd \0"s;
    const std::string_view buf(text);
    formats::TextScan in(buf);
    std::string w;
    ASSERT_TRUE(in.read_word(w));
    EXPECT_EQ(w, "ab");
    ASSERT_TRUE(in.read_word(w));
    EXPECT_EQ(w, "cd");
    EXPECT_FALSE(in.read_word(w));
}

TEST(FoundFaults, ANewSetAfterADamagedTitleIsReadable)
{
    ktdtest::Sandbox box;
    box.write("kotoden.dat", ktdtest::data_file());
    box.write("recjir.rec", "Jiro\r\n22\r\n\0"s + "題名\r\nkotoden.dat\r\narjir.rec\r\nbrjir.rec\r\ncrjir.rec\r\n"_sj);
    // The menu lists the set; the row after it creates a new one.
    const auto r = box.run("key DOWN\nkey RETURN\n" + ktdtest::new_set("xyz") + "key ESC\nkey RETURN\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("recxyz.rec"), "Taro\r\n22\r\n題名\r\nkotoden.dat\r\narxyz.rec\r\nbrxyz.rec\r\ncrxyz.rec\r\n"_sj);
}

// A folder where a file is to be read opened as an empty file: a folder named as the
// question data started the program with no questions instead of the file-failure notice.
TEST(FoundFaults, AFolderDoesNotOpenAsAFile)
{
    ktdtest::Sandbox box;
    std::filesystem::create_directory(box.work() / "kotoden.dat");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(box.work());
    struct Data : DataCode, Options, RecordFileGet {} d;
    sjis::copy(d.f_datfile, "kotoden.dat");
    sjis::copy(d.f_sysfile, "kotoden.dat");
    sjis::copy(d.f_recfile, "kotoden.dat");
    sjis::copy(d.rf_inffile, "kotoden.dat");
    d.f_quesnum = 300;
    EXPECT_EQ(d.dc_nenpyou_2(), 1);
    EXPECT_EQ(d.o_load_np(), 1);
    EXPECT_EQ(d.rf_load(), 1);
    EXPECT_EQ(d.rf_inf(), 1);
    std::filesystem::current_path(old);
}

} // namespace
