/*
 * Turns the README's folder table into rows and checks a source tree against them. Text is read
 * whole, split into lines, and each table line into cells, from which the names in backticks are
 * taken. The order of the rows is the layering: a smaller index stands higher, and a row may name
 * just what stands below it. LayeringFaults reads the table first, then looks through sources for
 * quoted includes and through CMake files for library names. The table's own problems go into the
 * same list, so an empty result means that table and tree agree.
 */
#include "tests/layering/LayerTable.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A newline at the end of the text adds no empty last line, so index n is line n + 1 in the
    // messages.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    // Starting at 1 skips the leading bar, and a cell is stored when its closing bar comes; text
    // after the last bar is dropped. "| `a/` | `x` |" gives the two cells " `a/` " and " `x` ".
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The names in backticks of a cell; folders keep their name without the slash.
std::vector<std::string> Quoted(const std::string& cell, bool folders)
{
    std::vector<std::string> names;
    static const std::regex quoted("`([^`]+)`");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), quoted); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        if (folders) {
            // In a folder cell a name without the slash is passed over, so "`imaging/`, `other`"
            // yields just "imaging".
            if (name.empty() || name.back() != '/')
                continue;
            name.pop_back();
        }
        names.push_back(name);
    }
    return names;
}

bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string Joined(const std::vector<std::string>& folders)
{
    if (folders.empty())
        return "nothing";
    std::string text;
    for (const std::string& f : folders)
        text += (text.empty() ? "" : ", ") + f + "/";
    return text;
}

// Why folder may not use other: above it in the table, not a row, or not named.
std::string Why(const TLayerTable& table, const TLayerRow& row, const std::string& other)
{
    // Absence is tested before order: -1 is smaller than any row's index, so an unknown folder
    // would otherwise be said to point up the table.
    const int at = table.Position(other);
    std::string why = at < 0                           ? "names " + other + "/, which is no folder of the table"
                      : at < table.Position(row.Folder) ? "points up the table"
                                                        : "is not one the table allows";
    return why + " (" + row.Folder + "/ may include " + Joined(row.MayInclude) + ")";
}

} // namespace

std::string ReadTextFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const TLayerRow* TLayerTable::Find(const std::string& folder) const
{
    // The pointer leads into Rows and holds as long as the rows are not changed or moved.
    for (const TLayerRow& row : Rows)
        if (row.Folder == folder)
            return &row;
    return nullptr;
}

int TLayerTable::Position(const std::string& folder) const
{
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Folder == folder)
            return int(i);
    return -1;
}

TLayerTable ReadLayerTable(const std::string& readme)
{
    TLayerTable table;
    const std::vector<std::string> lines = Lines(readme);
    std::size_t i = 0;
    // Both searches stop at the end of the text when nothing matches; the row loop then has
    // nothing to read and Rows stays empty.
    while (i < lines.size() && lines[i].rfind("## Where things are", 0) != 0)
        ++i;
    while (i < lines.size() && !(lines[i].rfind("|", 0) == 0 && lines[i].find("may include") != std::string::npos))
        ++i;
    // Skips the header and the line of dashes under it. The first line without a leading bar ends
    // the table.
    for (i += 2; i < lines.size() && lines[i].rfind("|", 0) == 0; ++i) {
        const std::vector<std::string> cells = Cells(lines[i]);
        const std::vector<std::string> folder = cells.empty() ? std::vector<std::string>{} : Quoted(cells[0], true);
        // A row needs four cells and exactly one folder in the first. A bad one is noted and left
        // out, and reading goes on with the next.
        if (cells.size() < 4 || folder.size() != 1) {
            table.Problems.push_back("README.md: a row of the folder table cannot be read: " + lines[i]);
            continue;
        }
        table.Rows.push_back({folder[0], Quoted(cells[1], false), Quoted(cells[3], true)});
    }
    // This needs a second pass, as Position knows a folder further down only once all rows are in.
    // With "<=" a row at 3 may not name rows 0 to 2, itself, or an unknown folder, whose position
    // is -1.
    for (const TLayerRow& row : table.Rows)
        for (const std::string& other : row.MayInclude)
            if (table.Position(other) <= table.Position(row.Folder))
                table.Problems.push_back("README.md: the row of " + row.Folder + "/ " + Why(table, row, other));
    return table;
}

std::vector<std::string> LayeringFaults(const fs::path& root)
{
    const TLayerTable table = ReadLayerTable(ReadTextFile(root / "README.md"));
    std::vector<std::string> faults = table.Problems;
    // Without rows the loop below checks nothing, and a README whose heading was renamed would
    // pass in silence.
    if (table.Rows.empty())
        faults.push_back("README.md: no folder table with a \"may include\" column under \"## Where things are\"");

    // The first group is the first part of the path: "album/Settings.h" gives album. Includes in
    // angle brackets or without a slash do not match and are not checked.
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"/]+)/[^"]*")re");
    static const std::regex library(R"(\b(qz_[A-Za-z0-9_]+)\b)");
    for (const TLayerRow& row : table.Rows) {
        const fs::path folder = root / row.Folder;
        // A row without its folder on disk is skipped, which lets a tree of a few folders be
        // checked against the full table.
        if (!fs::is_directory(folder))
            continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) {
                const std::string ext = entry.path().extension().string();
                if (ext == ".cpp" || ext == ".h")
                    files.push_back(entry.path());
            }
        // The order of a directory walk is not specified; sorting keeps the list of faults the
        // same from run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::vector<std::string> lines = Lines(ReadTextFile(file));
            for (std::size_t n = 0; n < lines.size(); ++n) {
                std::smatch m;
                if (!std::regex_search(lines[n], m, include))
                    continue;
                const std::string other = m[1];
                if (other != row.Folder && !Contains(row.MayInclude, other))
                    faults.push_back(fs::relative(file, root).generic_string() + ":" + std::to_string(n + 1) + ": "
                                     + m[0].str().substr(m[0].str().find('#')) + " " + Why(table, row, other));
            }
        }
        // The libraries of ours the folder's CMakeLists.txt names are its own
        // or those of the folders it may include (the video reader libraries
        // are loaded at run time, so a folder may depend on their build).
        const fs::path cmake = folder / "CMakeLists.txt";
        const std::vector<std::string> lines = Lines(ReadTextFile(cmake));
        for (std::size_t n = 0; n < lines.size(); ++n) {
            // Cuts off a CMake comment, so a library named there does not count. Without a "#",
            // find gives npos and the whole line stays.
            const std::string code = lines[n].substr(0, lines[n].find('#'));
            for (auto it = std::sregex_iterator(code.begin(), code.end(), library); it != std::sregex_iterator(); ++it) {
                const std::string name = (*it)[1];
                // A name that no row owns passes without a fault.
                for (const TLayerRow& owner : table.Rows)
                    if (owner.Folder != row.Folder && Contains(owner.Libraries, name)
                        && !Contains(row.MayInclude, owner.Folder))
                        faults.push_back(fs::relative(cmake, root).generic_string() + ":" + std::to_string(n + 1)
                                         + ": links " + name + " of " + owner.Folder + "/, which "
                                         + Why(table, row, owner.Folder));
            }
        }
    }
    return faults;
}
