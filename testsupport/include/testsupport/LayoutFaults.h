#pragma once
// What is wrong with a screen's layout in a window, read from the program's
// UI map: named nodes outside the window and panels that overlap. Screens
// of the program checks are walked through the window sizes it accepts and
// the results kept as a table of screens by sizes.
//
// Contract: a fault is one line of text; no faults is the empty string.
// Points (nodes of no area: the anchors that slides start from) are not
// drawn and are left out. The window helpers wait with a bound and answer
// empty when it passes.
#include <chrono>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace layoutcheck {

// The window sizes every screen is laid out for, smallest first.
inline const std::vector<std::pair<int, int>> kWindowSizes = {
    {800, 600}, {1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}};

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

// Every named rectangle of the UI map, in tree order.
inline std::vector<std::pair<std::string, Box>> namedBoxes(const std::string& map)
{
    std::vector<std::pair<std::string, Box>> found;
    const std::regex entry("\\{\"name\":\"([^\"]*)\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        found.push_back(
            {(*it)[1], {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])}});
    return found;
}

inline bool overlap(const Box& a, const Box& b)
{
    const double slack = 1;
    return a.x + slack < b.x + b.w && b.x + slack < a.x + a.w && a.y + slack < b.y + b.h && b.y + slack < a.y + a.h;
}

// The faults of a map in a window of that size. Nodes of different panel
// names must not overlap (every node of a name counts: the docks of a
// screen share theirs and may touch one another).
inline std::string layoutFaults(const std::string& map, int width, int height, const std::vector<std::string>& panels)
{
    std::ostringstream faults;
    const auto boxes = namedBoxes(map);
    for (const auto& [name, r] : boxes)
        if ((r.w > 0 || r.h > 0) && (r.x < -1 || r.y < -1 || r.x + r.w > width + 1 || r.y + r.h > height + 1))
            faults << " " << name << " outside (" << r.x << "," << r.y << " " << r.w << "x" << r.h << ");";
    auto all = [&boxes](const std::string& name) {
        std::vector<Box> found;
        for (const auto& [named, r] : boxes)
            if (named == name)
                found.push_back(r);
        return found;
    };
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const std::vector<Box> a = all(panels[i]);
        if (a.empty())
            faults << " no " << panels[i] << ";";
        for (std::size_t j = i + 1; j < panels.size(); ++j)
            for (const Box& b : all(panels[j]))
                for (const Box& each : a)
                    if (overlap(each, b)) {
                        faults << " " << panels[i] << " overlaps " << panels[j] << ";";
                        break;
                    }
    }
    return faults.str();
}

// The id of the program's visible window on that X display, waited for at
// most `limit`.
std::string programWindow(const std::string& display, std::chrono::seconds limit);

// Gives the program's window (waited for at most windowLimit) a new size;
// the UI map (read by readMap) once the program has taken in the resize and
// settled since, within 60 s (a map that merely changed and settled may
// still show the old size: the resize can wait in its queue). A window of
// that size already is only waited on to settle.
std::string resize(const std::string& display, int width, int height, const std::function<std::string()>& readMap,
                   std::chrono::seconds windowLimit);

// A table of screens by window sizes: "ok" or "FAULTS" in each cell, "-"
// for a size not looked at.
class Table {
public:
    void row(const std::string& screen) { _rows.push_back({screen, {}}); }
    void cell(bool ok) { _rows.back().second.push_back(ok ? "ok" : "FAULTS"); }
    void skip() { _rows.back().second.push_back("-"); }

    friend std::ostream& operator<<(std::ostream& out, const Table& table)
    {
        out << "screen";
        for (const auto& [w, h] : kWindowSizes)
            out << " | " << w << "x" << h;
        out << "\n";
        for (const auto& [screen, cells] : table._rows) {
            out << screen;
            for (const std::string& c : cells)
                out << " | " << c;
            out << "\n";
        }
        return out;
    }

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> _rows;
};

} // namespace layoutcheck
