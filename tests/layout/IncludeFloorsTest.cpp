// The source folders stand in floors, and a file includes only from its own floor and the
// floors beneath it. Every `#include "<folder>/...` line of the program's sources is read
// and checked against the table below.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom-up; folders on one floor may include each other's headers.
const std::map<std::string, int> kFloors {
    { "platform", 1 },
    { "graphics", 2 },
    { "framework", 3 },
    { "sound", 4 },
    { "video", 4 },
    { "widgets", 4 },
    { "game", 5 },
    { "results", 5 },
    { "app", 6 },
    { "classview", 6 },
};

struct IncludeLine {
    std::string file; // relative to the source root
    int line;
    std::string from; // the folder of the including file
    std::string to;   // the folder the include names
};

bool IsSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c" || ext == ".inc";
}

// The `#include "<folder>/` lines of every source file under the floor folders.
std::vector<IncludeLine> FolderIncludes(const fs::path& root)
{
    static const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
    std::vector<IncludeLine> found;
    for (const auto& [folder, floor] : kFloors) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || !IsSource(entry.path()))
                continue;
            std::ifstream in(entry.path());
            std::string text;
            int number = 0;
            while (std::getline(in, text)) {
                ++number;
                std::smatch match;
                if (std::regex_search(text, match, include))
                    found.push_back(IncludeLine { fs::relative(entry.path(), root).string(), number, folder, match[1] });
            }
        }
    }
    return found;
}

// A message for every include of a floor folder above the including file's floor.
std::vector<std::string> UpwardArrows(const std::vector<IncludeLine>& includes)
{
    std::vector<std::string> arrows;
    for (const IncludeLine& include : includes) {
        const auto target = kFloors.find(include.to);
        if (target == kFloors.end())
            continue; // generated headers and third-party folders have no floor
        const int from = kFloors.at(include.from);
        if (target->second > from)
            arrows.push_back(include.file + ":" + std::to_string(include.line) + ": " + include.from + " (floor "
                + std::to_string(from) + ") includes " + include.to + " (floor " + std::to_string(target->second) + ")");
    }
    return arrows;
}

TEST(IncludeFloors, NoFolderIncludesAFolderAboveIt)
{
    const fs::path root = TIRLAN_SOURCE_DIR;
    const std::vector<IncludeLine> includes = FolderIncludes(root);
    // The tree was found and read: the lowest floors include themselves.
    ASSERT_GT(includes.size(), 100u) << "no sources under " << root;
    std::ostringstream report;
    for (const std::string& arrow : UpwardArrows(includes))
        report << arrow << "\n";
    EXPECT_EQ(report.str(), "") << "include lines pointing up a floor:\n" << report.str();
}

// The check itself: an arrow up is found, arrows down and sideways and folders without a floor
// are not.
TEST(IncludeFloors, TheCheckTellsUpFromDown)
{
    const std::vector<IncludeLine> lines {
        { "graphics/Skin.cpp", 3, "graphics", "framework" }, // up
        { "platform/Display.cpp", 9, "platform", "app" },    // up
        { "framework/Window.cpp", 3, "framework", "graphics" },
        { "widgets/List.h", 6, "widgets", "framework" },
        { "video/TheoraView.cpp", 2, "video", "sound" },      // sideways
        { "game/TirlanDlg.cpp", 5, "game", "game" },
        { "app/IMApp.cpp", 7, "app", "classview" },          // sideways
        { "results/x.cpp", 1, "results", "boost" },          // no floor
    };
    const std::vector<std::string> arrows = UpwardArrows(lines);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0], "graphics/Skin.cpp:3: graphics (floor 2) includes framework (floor 3)");
    EXPECT_EQ(arrows[1], "platform/Display.cpp:9: platform (floor 1) includes app (floor 6)");
}

} // namespace
