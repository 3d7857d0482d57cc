// SPDX-License-Identifier: MIT
// One whole session under valgrind's memcheck: clicks, keys, a resize and Escape. It fails on
// any error raised while the program's own code was running (a callback on the stack, not only
// main, which is at the root of every stack), and on any leak that the program's own code
// allocated. It runs on Mesa's llvmpipe, the driver learners get: softpipe, which spares
// valgrind llvmpipe's JIT, dies in Mesa's own cleanup at exit from Mesa 25 on (a double free).
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace desktop;
using namespace trace;
using Lines = std::vector<std::string>;

namespace {

struct Frame {
    std::string fn, obj, dir;
    bool inProgram() const
    {
        return dir.rfind(GLUT_EVENTS_SOURCE_DIR, 0) == 0 || obj == GLUT_EVENTS_PROGRAM;
    }
    std::string describe() const { return fn + " (" + (dir.empty() ? obj : dir) + ")"; }
};

struct Report {
    std::string kind;
    std::vector<Frame> frames; // innermost first

    bool isLeak() const { return kind.rfind("Leak_", 0) == 0; }
    // A leak's allocation site: the first caller past the allocator itself.
    const Frame* allocationSite() const
    {
        for (const Frame& f : frames) {
            bool allocator = f.obj.find("vgpreload") != std::string::npos ||
                             f.obj.find("libc.so") != std::string::npos ||
                             f.obj.find("libstdc++") != std::string::npos ||
                             f.dir.rfind("./", 0) == 0; // libc's own sources
            if (!allocator) {
                return &f;
            }
        }
        return nullptr;
    }
    bool belongsToProgram() const
    {
        if (isLeak()) {
            const Frame* site = allocationSite();
            return site && site->inProgram();
        }
        for (const Frame& f : frames) {
            if (f.inProgram() && f.fn != "main") {
                return true;
            }
        }
        return false;
    }
    std::string describe() const
    {
        std::string text = kind;
        for (const Frame& f : frames) {
            text += "\n  " + f.describe();
        }
        return text;
    }
};

std::string field(const std::string& text, const std::string& tag, size_t from, size_t to)
{
    size_t open = text.find("<" + tag + ">", from);
    if (open == std::string::npos || open > to) {
        return {};
    }
    open += tag.size() + 2;
    return text.substr(open, text.find("</" + tag + ">", open) - open);
}

// The <error> entries of valgrind's XML output.
std::vector<Report> readReports(const std::string& xml)
{
    std::vector<Report> reports;
    for (size_t at = xml.find("<error>"); at != std::string::npos; at = xml.find("<error>", at)) {
        size_t end = xml.find("</error>", at);
        Report r;
        r.kind = field(xml, "kind", at, end);
        for (size_t f = xml.find("<frame>", at); f != std::string::npos && f < end;
             f = xml.find("<frame>", f + 1)) {
            size_t frameEnd = xml.find("</frame>", f);
            r.frames.push_back({field(xml, "fn", f, frameEnd), field(xml, "obj", f, frameEnd),
                                field(xml, "dir", f, frameEnd)});
        }
        reports.push_back(r);
        at = end;
    }
    return reports;
}

} // namespace

TEST(Valgrind, ASessionHasNoErrorOrLeakInTheProgramsCode)
{
    ScratchDirectory scratch;
    const std::string xmlPath = scratch.file("memcheck.xml");
    const auto slow = timeout(std::chrono::milliseconds(180000));
    Program program({.display = server().name(),
                     .env = {"GALLIUM_DRIVER=llvmpipe"},
                     .wrapper = {"valgrind", "--tool=memcheck", "--leak-check=full",
                                 "--show-leak-kinds=all", "--xml=yes", "--xml-file=" + xmlPath},
                     .executable = GLUT_EVENTS_PROGRAM});
    program.linesUntil("display() called...", slow);
    XClient x(server().name());
    Window w = x.programWindow(program.pid());
    Geometry at = x.geometry(w);
    for (Point p : {Point{30, 40}, Point{150, 250}, Point{270, 40}}) {
        x.queueClick(at, p.x, p.y);
    }
    x.queueButton(3, true);
    x.queueButton(3, false);
    x.queuePointer(at, 12, 34);
    x.queueTap("Left");
    x.queueTap("F3");
    x.queueTap("a");
    x.queueResize(w, 200, 100);
    x.queueClick(at, 10, 20);
    x.queueTap("Escape");
    x.sync();

    const Lines expected = {"30 40 -> 30 260",     "150 250 -> 150 50",
                            "270 40 -> 270 260",   "12 34 ",
                            "left key pressed",    "12 34 ",
                            "reshape() called...", "10 20 -> 10 80",
                            "escape pressed"};
    EXPECT_EQ(program.traced(expected.size(), slow), expected);
    ExitStatus status = program.wait(slow);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe() << "\n" << program.errors();

    std::ifstream in(xmlPath);
    std::stringstream xml;
    xml << in.rdbuf();
    ASSERT_NE(xml.str().find("</valgrindoutput>"), std::string::npos) << "incomplete XML";
    std::vector<Report> reports = readReports(xml.str());
    for (const Report& r : reports) {
        if (r.belongsToProgram()) {
            ADD_FAILURE() << r.describe();
        }
    }
    // The session really ran the program's callbacks under memcheck.
    EXPECT_NE(xml.str().find("<fn>main</fn>"), std::string::npos);
}
