// SPDX-License-Identifier: MIT
// Every relative link in the README and the other documents leads somewhere: to a file of the
// checkout and, where it names one, to a heading of that file.
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path CHECKOUT = GLUT_EVENTS_CHECKOUT;

// A heading's anchor as the common Markdown renderers make it: lower case, punctuation dropped,
// spaces as hyphens.
std::string anchorOf(const std::string& heading)
{
    std::string anchor;
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80) {
            anchor += static_cast<char>(std::tolower(c));
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

std::set<std::string> anchors(const fs::path& file)
{
    std::set<std::string> found;
    std::istringstream text(desktop::readFile(file.string()));
    bool fenced = false;
    for (std::string line; std::getline(text, line);) {
        fenced ^= line.starts_with("```");
        if (!fenced && line.starts_with("#")) {
            std::string heading = line.substr(line.find_first_not_of('#'));
            found.insert(anchorOf(heading.substr(heading.find_first_not_of(' '))));
        }
    }
    return found;
}

// What is wrong with each relative link of the document, a line each.
std::string brokenLinks(const fs::path& document, const fs::path& root = CHECKOUT)
{
    std::string problems;
    std::istringstream text(desktop::readFile(document.string()));
    const std::regex link(R"(\]\(([^)\s]+)\))");
    int number = 0;
    bool fenced = false;
    for (std::string line; std::getline(text, line);) {
        number++;
        fenced ^= line.starts_with("```");
        for (std::sregex_iterator it(line.begin(), line.end(), link), end; !fenced && it != end;
             ++it) {
            std::string target = (*it)[1];
            if (target.find("://") != std::string::npos || target.starts_with("mailto:")) {
                continue;
            }
            std::string path = target.substr(0, target.find('#'));
            std::string anchor =
                target.find('#') == std::string::npos ? "" : target.substr(target.find('#') + 1);
            fs::path file = path.empty() ? document : document.parent_path() / path;
            std::string where = fs::relative(document, root).string() + ":" +
                                std::to_string(number) + ": (" + target + ") ";
            if (!fs::exists(file)) {
                problems += where + "names no file\n";
            } else if (!anchor.empty() && !anchors(file).count(anchor)) {
                problems +=
                    where + "names no heading of " + fs::relative(file, root).string() + "\n";
            }
        }
    }
    return problems;
}

} // namespace

TEST(Links, EveryRelativeLinkOfTheDocumentsResolves)
{
    std::vector<fs::path> documents = {CHECKOUT / "README.md", CHECKOUT / "CONTRIBUTING.md",
                                       CHECKOUT / "tests/README.md", CHECKOUT / "bench/README.md"};
    for (const auto& entry : fs::directory_iterator(CHECKOUT / "docs")) {
        if (entry.path().extension() == ".md") {
            documents.push_back(entry.path());
        }
    }
    for (const fs::path& document : documents) {
        EXPECT_TRUE(fs::exists(document)) << document;
        EXPECT_EQ(brokenLinks(document), "");
    }
}

// The check itself: anchors as renderers make them, and a link to a file or a heading that is
// not there.
TEST(Links, AMissingFileOrHeadingIsNamedWithItsLine)
{
    EXPECT_EQ(anchorOf("Works on"), "works-on");
    EXPECT_EQ(anchorOf("What the tests prove under load and faults"),
              "what-the-tests-prove-under-load-and-faults");
    EXPECT_EQ(anchorOf("glut-events in a browser"), "glut-events-in-a-browser");

    desktop::ScratchDirectory dir;
    dir.file("other.md", "# Other\n\n## Works on\n");
    fs::path document =
        dir.file("doc.md", "# Doc\n"
                           "[ok](other.md#works-on) [here](#doc) [web](https://x.org)\n"
                           "[gone](missing.md)\n"
                           "```\n[in a block](nowhere.md)\n```\n"
                           "[no heading](other.md#works-off)\n");
    EXPECT_EQ(brokenLinks(document, dir.path()),
              "doc.md:3: (missing.md) names no file\n"
              "doc.md:7: (other.md#works-off) names no heading of other.md\n");
}
