// Builds one level template from a map of the map editor.
//
//   level_import <map.tmj> <resources root> <output file>
//
// The resources root is the tree the levels are built into: its Enemies/ and BossFights/ give the
// ranges of the spawn points' ids, its Props/ the templates a map may place. The output is
// rewritten only when its content changes. Exit codes: 0 written or already current, 1 the map has
// errors (each printed on its own line) or the output cannot be written, 2 wrong arguments.

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/storage/files.h"
#include "tools/level_import/level_import.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: level_import <map.tmj> <resources root> <output file>\n");
        return 2;
    }
    const std::filesystem::path map = argv[1];
    const std::filesystem::path output = argv[3];
    auto tree = LevelImport::ResourceTree::Scan(argv[2]);
    if (!tree) {
        std::fprintf(stderr, "level_import: %s\n", tree.Message().c_str());
        return 1;
    }
    const LevelImport::ImportResult result = LevelImport::Import(map, *tree);
    if (!result.Ok()) {
        for (const std::string& error : result.errors) {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
        return 1;
    }
    if (auto current = eng::ReadAllText(output); current && *current == result.templateText) {
        return 0;
    }
    if (eng::Result r = eng::CreateDirectories(output.parent_path()); !r) {
        std::fprintf(stderr, "level_import: %s\n", r.Message().c_str());
        return 1;
    }
    if (eng::Result r = eng::WriteAllText(output, result.templateText); !r) {
        std::fprintf(stderr, "level_import: %s\n", r.Message().c_str());
        return 1;
    }
    return 0;
}
