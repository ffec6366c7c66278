// The documents' links: every page and picture that the README and docs/*.md link to is in the
// repository, and the README leads a newcomer to the guide to playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The targets of the Markdown links and pictures of `text` that are paths in the repository (no
// address of a web page), without their "#part".
std::vector<std::string> localLinks(const std::string& text) {
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        std::string target = (*it)[1];
        if (target.find("://") != std::string::npos || target[0] == '#')
            continue;
        links.push_back(target.substr(0, target.find('#')));
    }
    return links;
}

std::vector<fs::path> documents() {
    const fs::path root = CARDHALL_SOURCE_DIR;
    std::vector<fs::path> files = {root / "README.md"};
    for (const auto& entry : fs::directory_iterator(root / "docs"))
        if (entry.path().extension() == ".md")
            files.push_back(entry.path());
    return files;
}

}  // namespace

TEST(DocumentLinks, EveryLinkedPageAndPictureExists) {
    for (const fs::path& file : documents()) {
        SCOPED_TRACE(file.string());
        for (const std::string& target : localLinks(readFile(file)))
            EXPECT_TRUE(fs::exists(file.parent_path() / target)) << target;
    }
}

TEST(DocumentLinks, TheReadmeLinksTheGuideToPlayingWithItsPictures) {
    const fs::path root = CARDHALL_SOURCE_DIR;
    const std::vector<std::string> readmeLinks = localLinks(readFile(root / "README.md"));
    EXPECT_NE(std::find(readmeLinks.begin(), readmeLinks.end(), "docs/playing.md"), readmeLinks.end());
    const std::string guide = readFile(root / "docs/playing.md");
    EXPECT_EQ(guide.rfind("# How to play\n", 0), 0u) << "the guide's title says what it is";
    int pictures = 0;
    for (const std::string& target : localLinks(guide))
        pictures += fs::path(target).extension() == ".png";
    EXPECT_GE(pictures, 8) << "a picture of each play";
}
