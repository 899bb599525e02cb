/*
 * Holds the source tree to the README's folder table and proves that the checker finds what it
 * should. Two tests read the real tree at SourceRoot; the others plant a fault in a small
 * temporary tree or in a copy of the README text in memory. The planted cases use the real table's
 * rows, so a change to its order or names can call for a change here. Messages are compared by
 * their beginning, as their end lists the allowed folders from the README.
 */
#include "tests/layering/LayerTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

const fs::path SourceRoot = QZ_SOURCE_DIR;

void WriteText(const fs::path& file, const std::string& text)
{
    // The planted file's folder may not exist yet, and an ofstream does not create it. An existing
    // file is replaced, which is how a case swaps a build file.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string Listed(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& f : faults)
        text += "\n  " + f;
    return text;
}

// A copy of the tree's README and of two folders' build files in a folder of its own.
struct PlantedTree {
    // The process id keeps test runs at the same time out of each other's tree.
    fs::path Root = fs::temp_directory_path() / ("qz-layering-" + std::to_string(::getpid()));

    PlantedTree()
    {
        // Files left by an earlier run with the same id would be checked too and add faults.
        fs::remove_all(Root);
        WriteText(Root / "README.md", ReadTextFile(SourceRoot / "README.md"));
        for (const char* folder : {"enhanced", "media"})
            WriteText(Root / folder / "CMakeLists.txt", ReadTextFile(SourceRoot / folder / "CMakeLists.txt"));
    }
    ~PlantedTree() { fs::remove_all(Root); }
};

} // namespace

TEST(Layering, EveryIncludeAndLinkPointsDownTheTable)
{
    const std::vector<std::string> faults = LayeringFaults(SourceRoot);
    EXPECT_TRUE(faults.empty()) << Listed(faults);
}

TEST(Layering, TheTableListsEveryProgramFolderOfTheTree)
{
    const TLayerTable table = ReadLayerTable(ReadTextFile(SourceRoot / "README.md"));
    ASSERT_FALSE(table.Rows.empty());
    // Folders beside the program, which the second table lists.
    const std::set<std::string> beside = {"data", "bench", "fuzz", "tests", "scripts"};
    // Looks at the direct subfolders that have a CMakeLists.txt; the loop over the rows below
    // checks the other direction, from the table to the tree.
    for (const auto& entry : fs::directory_iterator(SourceRoot)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && fs::exists(entry.path() / "CMakeLists.txt") && !beside.count(name)) {
            EXPECT_NE(table.Find(name), nullptr) << name << "/ builds code but is not a row of the README's table";
        }
    }
    for (const TLayerRow& row : table.Rows) {
        const std::string cmake = ReadTextFile(SourceRoot / row.Folder / "CMakeLists.txt");
        EXPECT_FALSE(cmake.empty()) << "the table's " << row.Folder << "/ has no CMakeLists.txt";
        for (const std::string& library : row.Libraries)
            if (library.rfind("qz_", 0) == 0) {
                // The space or bracket after the name makes it a whole name: qz_gl is not found in
                // "library(qz_gl_extra)". Starting at "library(" also matches longer commands such
                // as qz_add_folder_library.
                EXPECT_TRUE(cmake.find("library(" + library + " ") != std::string::npos
                            || cmake.find("library(" + library + ")") != std::string::npos)
                    << row.Folder << "/CMakeLists.txt does not make " << library;
            }
    }
}

TEST(Layering, PlantedFaultsAreNamedWithTheirFileAndLine)
{
    struct Case {
        const char* file;
        const char* text;
        const char* fault;  // nullptr: allowed
    };
    const Case cases[] = {
        // An engine that includes a form of the main window above it.
        {"media/Planted.h", "#pragma once\n#include \"app/TForm1.h\"\n",
         "media/Planted.h:2: #include \"app/TForm1.h\" points up the table"},
        // The cycle the player and the enhanced engine once had.
        {"enhanced/Planted.cpp", "// x\n\n  #  include \"player/AlbumRenderer.h\"\n",
         "enhanced/Planted.cpp:3: #  include \"player/AlbumRenderer.h\" points up the table"},
        // A folder below that the row does not name.
        {"enhanced/Planted.h", "#include \"videoreader/VideoReader.h\"\n",
         "enhanced/Planted.h:1: #include \"videoreader/VideoReader.h\" is not one the table allows"},
        {"media/Planted.cpp", "#include \"tests/TestSupport.h\"\n",
         "media/Planted.cpp:1: #include \"tests/TestSupport.h\" names tests/, which is no folder of the table"},
        // A library linked from above.
        {"enhanced/CMakeLists.txt", "qz_add_folder_library(qz_enhanced LIBS qz_gl\n  qz_player)\n",
         "enhanced/CMakeLists.txt:2: links qz_player of player/, which points up the table"},
        // What the table allows passes, and so do the folder's own headers.
        {"media/Fine.cpp", "#include \"media/Fine.h\"\n#include \"album/Settings.h\"\n#include <QString>\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case gets a fresh tree, removed at the end of the pass even when a failed ASSERT
        // leaves the test, so faults do not add up from case to case.
        PlantedTree tree;
        // The tree must be free of faults before planting; otherwise the single fault expected
        // below could be an old one.
        EXPECT_TRUE(LayeringFaults(tree.Root).empty()) << Listed(LayeringFaults(tree.Root));
        WriteText(tree.Root / c.file, c.text);
        const std::vector<std::string> faults = LayeringFaults(tree.Root);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << Listed(faults);
            continue;
        }
        // This must stop the test on failure, since faults[0] is read next.
        ASSERT_EQ(faults.size(), 1u) << Listed(faults);
        // rfind from position 0 finds the text at the very start or not at all, so it tests for a
        // prefix.
        EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
    }
}

TEST(Layering, ARowThatAllowsAFolderAboveItIsAFault)
{
    std::string readme = ReadTextFile(SourceRoot / "README.md");
    // The album core allowed to include the main window.
    const std::string row = "| `album/` | `qz_album` |";
    const std::size_t at = readme.find(row);
    ASSERT_NE(at, std::string::npos);
    // Searching from the album row on passes over an equal cell in a row higher up.
    const std::size_t allowed = readme.find("| `imaging/`, `platform/` |", at);
    ASSERT_NE(allowed, std::string::npos);
    // Replaces the two characters "| " so that the cell reads "| `app/`, `imaging/`, `platform/`
    // |". The old names stay allowed, and app/ is the one new problem.
    readme.replace(allowed, 2, "| `app/`, ");
    const TLayerTable table = ReadLayerTable(readme);
    ASSERT_EQ(table.Problems.size(), 1u) << Listed(table.Problems);
    EXPECT_EQ(table.Problems[0].rfind("README.md: the row of album/ points up the table", 0), 0u) << table.Problems[0];
}
