// Writes the list of packaged resources ("Configs/ResourceFiles.json") from a resources tree.
//
//   resource_list <resources root> <output file>
//
// The output is rewritten only when its content changes, so builds that depend on it stay quiet.
// Exit codes: 0 written or already current, 1 the tree cannot be listed or breaks the id rules,
// 2 wrong arguments.

#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/http/resource_files.h"
#include "platform/storage/files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: resource_list <resources root> <output file>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path output = argv[2];
    auto list = Torvik::ResourceFiles::Scan(root);
    if (!list) {
        std::fprintf(stderr, "resource_list: %s\n", list.Message().c_str());
        return 1;
    }
    const std::string text = list->ToJsonText() + "\n";
    if (auto current = eng::ReadAllText(output); current && *current == text) {
        return 0;
    }
    if (eng::Result r = eng::CreateDirectories(output.parent_path()); !r) {
        std::fprintf(stderr, "resource_list: %s\n", r.Message().c_str());
        return 1;
    }
    if (eng::Result r = eng::WriteAllText(output, text); !r) {
        std::fprintf(stderr, "resource_list: %s\n", r.Message().c_str());
        return 1;
    }
    return 0;
}
