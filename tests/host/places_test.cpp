// Where the program's files and the window's settings go: the data folder's choice, its
// first start, and the executable keeping its files there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/common/places.h"
#include "support/run_ktd.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using ktdtest::fresh_dir;
using ktdtest::slurp;
using host::Places;

// The parent folders are made first because an output stream does not create them. A file already
// there is replaced whole, which a later test relies on to stand in for a user's edit.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// An installed tree (P/bin/ktd, P/share/tokinowatari/kotoden.dat) and a build tree
// (B/ktd beside B/kotoden.dat).
class PlacesTest : public testing::Test {
protected:
    // The root is named after the running test, so the tests of this fixture do not share a tree.
    // The bin folder stays empty: choose_places is handed a folder, not an executable.
    void SetUp() override {
        root = fresh_dir(std::string("places_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        write(root / "prefix/share/tokinowatari/kotoden.dat", "bundled");
        fs::create_directories(root / "prefix/bin");
        write(root / "build/kotoden.dat", "built");
        // The two XDG values are empty here, so the expected paths start from the home folder,
        // which is named but not created.
        env = {"", "", (root / "home").string()};
    }
    // Reads env at the call, so a test that changes env has to call this again for the change to
    // count.
    host::PlaceRequest installed(bool window = true) const {
        return {root / "prefix/bin", "../share/tokinowatari", std::nullopt, window, env};
    }
    // From root/build the relative share folder leads to root/share/tokinowatari, which SetUp does
    // not make. The data file beside the executable is then the one to find.
    host::PlaceRequest build_tree(bool window = true) const {
        return {root / "build", "../share/tokinowatari", std::nullopt, window, env};
    }
    fs::path root;
    host::Environment env;
};

TEST_F(PlacesTest, InstalledWindowKeepsItsFilesInTheXdgFolders) {
    Places p = host::choose_places(installed());
    EXPECT_EQ(p.kind, Places::Kind::xdg);
    EXPECT_EQ(p.data_dir, root / "home/.local/share/tokinowatari");
    EXPECT_EQ(p.settings_file, root / "home/.config/tokinowatari/settings.ini");
    // The comparison is by path text, so the ".." of prefix/bin/../share/tokinowatari must be
    // resolved before the result is stored.
    EXPECT_EQ(p.bundled_data, root / "prefix/share/tokinowatari/kotoden.dat");

    env.xdg_data_home = (root / "data").string();
    env.xdg_config_home = (root / "config").string();
    p = host::choose_places(installed());
    EXPECT_EQ(p.data_dir, root / "data/tokinowatari");
    EXPECT_EQ(p.settings_file, root / "config/tokinowatari/settings.ini");

    // Relative values are not XDG folders: HOME's defaults apply.
    env.xdg_data_home = "data";
    env.xdg_config_home = "config";
    p = host::choose_places(installed());
    EXPECT_EQ(p.data_dir, root / "home/.local/share/tokinowatari");
    EXPECT_EQ(p.settings_file, root / "home/.config/tokinowatari/settings.ini");

    // With no home at all the program stays in the current folder and keeps no settings.
    env = {};
    // With env emptied, neither an XDG folder nor a home default can be formed, although the
    // request is still that of an installed window.
    p = host::choose_places(installed());
    EXPECT_EQ(p.kind, Places::Kind::current);
    EXPECT_TRUE(p.data_dir.empty());
    EXPECT_TRUE(p.settings_file.empty());
}

TEST_F(PlacesTest, BuildTreeAndHeadlessRunsStayInTheCurrentFolder) {
    // Two different reasons lead to the same place: a build tree stays here with or without a
    // window, and an installed program does so when it runs headless.
    for (const host::PlaceRequest& r : {build_tree(), build_tree(false), installed(false)}) {
        const Places p = host::choose_places(r);
        EXPECT_EQ(p.kind, Places::Kind::current) << r.exe_dir;
        EXPECT_TRUE(p.data_dir.empty()) << r.exe_dir;
        EXPECT_EQ(p.settings_file.empty(), !r.window) << r.exe_dir;   // headless keeps none
    }
    EXPECT_EQ(host::choose_places(build_tree()).bundled_data, root / "build/kotoden.dat");
    // With neither an executable folder nor a share folder there is nowhere to look for bundled
    // data, so the path is empty rather than a guess.
    EXPECT_TRUE(host::choose_places({{}, {}, std::nullopt, true, env}).bundled_data.empty());
}

TEST_F(PlacesTest, PortableMarkerAndDataDirOption) {
    // The marker is an empty file: its presence decides, not its content.
    write(root / "prefix/bin/portable", "");
    Places p = host::choose_places(installed());
    EXPECT_EQ(p.kind, Places::Kind::portable);
    EXPECT_EQ(p.data_dir, root / "prefix/bin");
    EXPECT_EQ(p.settings_file, root / "prefix/bin/settings.ini");
    // The marker counts for the window alone; a headless run beside it still uses the current
    // folder.
    EXPECT_EQ(host::choose_places(installed(false)).kind, Places::Kind::current);

    // The marker is still in prefix/bin here, so this also shows that the option wins over it, and
    // that it holds for headless runs too.
    for (bool window : {true, false}) {
        host::PlaceRequest r = installed(window);
        r.data_dir_option = root / "mine";
        p = host::choose_places(r);
        EXPECT_EQ(p.kind, Places::Kind::option);
        EXPECT_EQ(p.data_dir, root / "mine");
        EXPECT_EQ(p.bundled_data, root / "prefix/share/tokinowatari/kotoden.dat");
    }
}

TEST_F(PlacesTest, FirstStartMakesAPrivateFolderWithTheBundledData) {
    const Places p = host::choose_places(installed());
    // An empty string means success; otherwise the string is the error text.
    ASSERT_EQ(host::prepare_data_dir(p), "");
    EXPECT_EQ(slurp(fs::path(p.data_dir) / "kotoden.dat"), "bundled");
    struct stat st {};
    ASSERT_EQ(stat(p.data_dir.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: 0700 gives the owner full
    // access and group and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(p.data_dir)) ++entries;
    // One entry is the copied data file itself, so no temporary file of the copy remains.
    EXPECT_EQ(entries, 1);

    // Later starts leave the user's own question data alone.
    write(fs::path(p.data_dir) / "kotoden.dat", "edited");
    ASSERT_EQ(host::prepare_data_dir(p), "");
    EXPECT_EQ(slurp(fs::path(p.data_dir) / "kotoden.dat"), "edited");

    // No bundled data: the folder is made anyway, and the program reports the missing file.
    Places bare = p;
    bare.bundled_data.clear();
    bare.data_dir = root / "bare";
    ASSERT_EQ(host::prepare_data_dir(bare), "");
    EXPECT_TRUE(fs::is_directory(bare.data_dir));
    EXPECT_FALSE(fs::exists(fs::path(bare.data_dir) / "kotoden.dat"));

    // The current folder is never touched.
    EXPECT_EQ(host::prepare_data_dir(Places{}), "");
}

TEST_F(PlacesTest, AFolderThatCannotBeMadeIsReported) {
    // A plain file in the middle of the path makes the folder impossible whatever the user's
    // rights are, so the test also holds for root, whom permission bits would not stop.
    write(root / "file", "x");
    Places p = host::choose_places(installed());
    p.data_dir = root / "file" / "sub";
    const std::string err = host::prepare_data_dir(p);
    EXPECT_NE(err.find((root / "file" / "sub").string()), std::string::npos) << err;
}

using ktdtest::run_ktd;

TEST(DataDirOption, TheProgramKeepsItsFilesThere) {
    // The run starts in one folder and keeps its files in another, two levels down, that does not
    // exist yet. The script is found from the starting folder, while menu.png, which the script
    // names, lands in the data folder.
    const fs::path here = fresh_dir("data_dir_run");
    // A first start: a record set and a player, then the end from the main menu.
    write(here / "first.ktds", "type mk\nkey RETURN\ntype Hanako\nkey RETURN\nshot menu.png\nkey ESC\nkey RETURN\n");
    ASSERT_EQ(run_ktd(here, {"--headless", "--data-dir", "files/ktd", "--script", "first.ktds",
                             "--log", "beeps.txt"}), 0)
        << slurp(here / "err.txt");
    const fs::path d = here / "files/ktd";
    // The first start must have copied the build's own data file byte for byte.
    EXPECT_EQ(slurp(d / "kotoden.dat"), slurp(fs::path(KTD_BINARY_DIR) / "kotoden.dat"));
    for (const char* f : {"ktd.sys", "recmk.rec", "armk.rec", "menu.png"})
        EXPECT_TRUE(fs::exists(d / f)) << f;
    EXPECT_TRUE(fs::exists(here / "beeps.txt"));   // named from where ktd was started
    // The files also have to be absent here: finding them in the data folder alone would not show
    // that nothing was written twice.
    EXPECT_FALSE(fs::exists(here / "ktd.sys"));
    EXPECT_FALSE(fs::exists(here / "recmk.rec"));
}

} // namespace
