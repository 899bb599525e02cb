#pragma once
// The program's folders as the README's table draws them, top first: each
// folder, its libraries, and the folders it may include and link. Faults()
// checks a source tree against it.

#include <filesystem>
#include <string>
#include <vector>

struct TLayerRow {
    std::string Folder;                 // "album"
    std::vector<std::string> Libraries; // "qz_album"
    std::vector<std::string> MayInclude;
};

struct TLayerTable {
    std::vector<TLayerRow> Rows;  // top of the table first
    std::vector<std::string> Problems;  // rows the table itself gets wrong

    const TLayerRow* Find(const std::string& folder) const;
    int Position(const std::string& folder) const;  // -1 when not in the table
};

// A file's whole text; empty when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);

// The table under the README's "## Where things are" heading whose header
// names "may include".
TLayerTable ReadLayerTable(const std::string& readme);

// Every include and link of the tree at root that the table does not allow,
// as "file:line: ..." (the file relative to root), and the table's own
// problems: a folder allowed that stands above the row, or is not a row.
std::vector<std::string> LayeringFaults(const std::filesystem::path& root);
