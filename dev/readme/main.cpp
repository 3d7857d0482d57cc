// SPDX-License-Identifier: MIT
// Remakes the tour's transcript (tour/trace.txt), the README's table of calls and the
// desktops' table (docs/desktops.md) from real runs: the tour played with the calls shown on
// every desktop, under Wine and in the page, several times each, so that a cell lists every way
// the runs went. readme_test checks them against one run of each.
//   glut-events-readme [--runs N] [--only NAME,...] [--add]
// (root for the desktops' private namespaces; --only keeps the other columns as they are, and
// --add keeps what the cells list and adds what the new runs give, as a busy machine's runs do).
#include "desktop/posix_fd.h"
#include "dev/readme/tables.h"

#include <algorithm>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    int runs = 5;
    bool add = false;
    std::string only;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::stoi(argv[++i]);
        } else if (arg == "--only" && i + 1 < argc) {
            only = "," + std::string(argv[++i]) + ",";
        } else if (arg == "--add") {
            add = true;
        } else {
            std::cerr << "usage: " << argv[0] << " [--runs N] [--only NAME,...] [--add]\n";
            return 2;
        }
    }
    try {
        std::string readme = desktop::readFile(GLUT_EVENTS_README);
        std::string desktops = desktop::readFile(GLUT_EVENTS_DESKTOPS_DOC);

        std::vector<tour::Column> old =
            tour::parseDesktopsTable(tour::section(desktops, "desktops"));
        std::vector<tour::Column> columns;
        for (const tour::Player& p : tour::players(GLUT_EVENTS_REPLAY, GLUT_EVENTS_WINDOWS_CALLS,
                                                   GLUT_EVENTS_PAGE_TOUR, GLUT_EVENTS_WEB_BUILD)) {
            tour::Column column = {p.heading, {}};
            for (const tour::Column& c : old) {
                if (c.heading == p.heading) {
                    column = c;
                }
            }
            if (!only.empty() && only.find("," + p.name + ",") == std::string::npos) {
                columns.push_back(column);
                continue;
            }
            std::vector<std::vector<std::string>> transcripts;
            for (int run = 1; run <= runs; run++) {
                std::cerr << p.name << ": run " << run << " of " << runs << std::endl;
                transcripts.push_back(tour::playTour(p, GLUT_EVENTS_TOUR));
            }
            if (p.name == "Bare" && !add) {
                const std::vector<std::string>& shown = tour::mostCommon(transcripts);
                std::ofstream trace(GLUT_EVENTS_TOUR_TRACE);
                for (const std::string& line : shown) {
                    trace << line << "\n";
                }
                readme = tour::withSection(readme, "calls", tour::callsTable(shown));
            }
            std::vector<std::vector<std::string>> cells = tour::summaries(transcripts);
            for (size_t r = 0; add && r < cells.size() && r < column.cells.size(); r++) {
                for (const std::string& s : cells[r]) {
                    if (std::find(column.cells[r].begin(), column.cells[r].end(), s) ==
                        column.cells[r].end()) {
                        column.cells[r].push_back(s);
                    }
                }
                cells[r] = column.cells[r];
            }
            column.cells = cells;
            columns.push_back(column);
        }
        std::ofstream(GLUT_EVENTS_README) << readme;
        std::ofstream(GLUT_EVENTS_DESKTOPS_DOC)
            << tour::withSection(desktops, "desktops", tour::desktopsTable(columns));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
}
