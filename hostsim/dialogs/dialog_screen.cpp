//===- dialog_screen.cpp - A dialog drawn as text -------------------------===//
//
// The dialog is a grid of cells inside its frame, one UTF-8 string per
// column; a highlight's «» and a hot key's underline attach to the cells
// around them, so they take no column of their own. What lies outside the
// frame (the hidden labels at column 1000) is not drawn.
//
//===----------------------------------------------------------------------===//
#include "hostsim/dialogs/dialog_screen.h"

#include <algorithm>

#include "hostsim/core/console.h"
#include "hostsim/texts/letters.h"

namespace glavro::dialogs {
namespace {

constexpr const char kOpen[] = "\xC2\xAB";   // «
constexpr const char kClose[] = "\xC2\xBB";  // »
constexpr const char kFill[] = "_";          // the empty places of a field
constexpr const char kBlank[] = " ";
constexpr const char kMore[] = "\xE2\x80\xA6";  // … where a value does not fit

using Cells = std::vector<std::string>;
using Grid = std::vector<Cells>;

Cells Plain(const std::string& host_letters) {
    Cells out;
    for (char c : host_letters)
        out.push_back(MazoviaToUtf8(std::string(1, c)));
    return out;
}

// Puts cells into the grid at a control's place, at most width of them.
void Put(Grid& g, int column, int row, const Cells& cells, int width) {
    if (row < 1 || row >= static_cast<int>(g.size()) - 1)
        return;
    Cells& line = g[static_cast<std::size_t>(row)];
    for (int i = 0; i < width && i < static_cast<int>(cells.size()); ++i) {
        int x = column + i;
        if (x >= 1 && x < static_cast<int>(line.size()) - 1)
            line[static_cast<std::size_t>(x)] = cells[static_cast<std::size_t>(i)];
    }
}

Cells Padded(Cells cells, int width, const char* fill) {
    if (static_cast<int>(cells.size()) > width && width > 0) {
        // The end of a long value shows, where typing goes on.
        cells.erase(cells.begin(), cells.end() - width);
        cells[0] = kMore;
    }
    while (static_cast<int>(cells.size()) < width)
        cells.push_back(fill);
    return cells;
}

Cells Button(const Control& c, const std::string& caption) {
    bool centred = false;
    Cells text = CaptionCells(caption, &centred);
    int inner = std::max(0, c.width - 2);
    if (static_cast<int>(text.size()) > inner)
        text.resize(static_cast<std::size_t>(inner));
    int left = centred ? (inner - static_cast<int>(text.size())) / 2 : 0;
    Cells out{"["};
    out.insert(out.end(), static_cast<std::size_t>(left), " ");
    out.insert(out.end(), text.begin(), text.end());
    while (static_cast<int>(out.size()) < inner + 1)
        out.push_back(" ");
    out.push_back("]");
    return out;
}

Cells ControlCells(const Control& c, const ControlView& v) {
    switch (c.kind) {
    case Kind::kButton:
        return Button(c, v.text);
    case Kind::kCheckBox: {
        Cells out{"[", v.checked ? "x" : " ", "]", " "};
        Cells caption = CaptionCells(v.text);
        out.insert(out.end(), caption.begin(), caption.end());
        return out;
    }
    case Kind::kLabel:
        return CaptionCells(v.text);
    case Kind::kTextField:
    case Kind::kNumberField:
    case Kind::kCodeField:
        return Padded(Plain(v.text), c.width, (c.flags & kFlagReadOnly) ? " " : kFill);
    case Kind::kFrame:
        break;
    }
    return {};
}

// The columns a highlight's « and » add to a row.
int MarkColumns(const Cells& cells) {
    int marks = 0;
    for (const std::string& c : cells)
        for (std::size_t at = 0; (at = c.find("\xC2", at)) != std::string::npos; ++at)
            if (c.compare(at, 2, kOpen) == 0 || c.compare(at, 2, kClose) == 0)
                ++marks;
    return marks;
}

// A row gives up blanks for its highlights' « and », from the widest gap
// between its controls (the last of equals), one blank kept in each: so its
// right border stays in line with the frame's. A control's own blanks stay.
void MakeRoom(Cells& line) {
    for (int wanted = MarkColumns(line); wanted > 0; --wanted) {
        std::size_t best = 0, best_length = 1;
        for (std::size_t i = 1; i + 1 < line.size();) {
            if (!line[i].empty()) {
                ++i;
                continue;
            }
            std::size_t from = i;
            while (i + 1 < line.size() && line[i].empty())
                ++i;
            if (i - from >= best_length) {
                best = from;
                best_length = i - from;
            }
        }
        if (best_length < 2)
            return;
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(best + best_length - 1));
    }
}

std::string Line(const Cells& cells) {
    std::string out;
    for (const std::string& c : cells)
        out += c.empty() ? kBlank : c;
    return out;
}

}  // namespace

Cells CaptionCells(const std::string& caption, bool* centred) {
    std::size_t i = 0;
    // A leading directive 0x01 ... 0x01: "c" centres the caption.
    if (!caption.empty() && caption[0] == sdk::dialog::kHighlightEnd) {
        std::size_t end = caption.find(sdk::dialog::kHighlightEnd, 1);
        if (end != std::string::npos) {
            if (centred)
                *centred = caption.compare(1, end - 1, "c") == 0;
            i = end + 1;
        }
    }
    Cells out;
    std::string pending;  // a «, waiting for the cell it opens
    bool highlight = false;
    bool hot = false;
    for (; i < caption.size(); ++i) {
        char c = caption[i];
        if (c == sdk::dialog::kLabelHighlight || c == sdk::dialog::kButtonHighlight) {
            pending = kOpen;
            highlight = true;
        } else if (c == sdk::dialog::kHighlightEnd) {
            if (highlight && !out.empty())
                out.back() += kClose;
            highlight = false;
            pending.clear();
        } else if (c == sdk::dialog::kHotKeyMark) {
            hot = !hot;
        } else {
            std::string cell = pending + MazoviaToUtf8(std::string(1, c));
            pending.clear();
            if (hot)
                cell += kHotKeyUnderline;
            out.push_back(cell);
        }
    }
    if (highlight && !out.empty())
        out.back() += kClose;
    return out;
}

std::string DrawDialog(const Dialog& d, const std::vector<ControlView>& views, int focus) {
    const int width = std::max<int>(d.width, 2);
    const int height = std::max<int>(d.height, 2);
    Grid g(static_cast<std::size_t>(height), Cells(static_cast<std::size_t>(width), kBlank));
    // What no control covers, empty until drawn: the room a row can give up.
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
            g[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].clear();
    for (int x = 1; x < width - 1; ++x)
        g.front()[static_cast<std::size_t>(x)] = g.back()[static_cast<std::size_t>(x)] = "\xE2\x94\x80";  // ─
    for (int y = 1; y < height - 1; ++y)
        g[static_cast<std::size_t>(y)].front() = g[static_cast<std::size_t>(y)].back() = "\xE2\x94\x82";  // │
    g.front().front() = "\xE2\x94\x8C";                                                                   // ┌
    g.front().back() = "\xE2\x94\x90";                                                                    // ┐
    g.back().front() = "\xE2\x94\x94";                                                                    // └
    g.back().back() = "\xE2\x94\x98";                                                                     // ┘
    Cells title = Plain(" " + d.title + " ");
    if (static_cast<int>(title.size()) <= width - 2) {
        int at = (width - static_cast<int>(title.size())) / 2;
        for (std::size_t i = 0; i < title.size(); ++i)
            g.front()[static_cast<std::size_t>(at) + i] = title[i];
    }
    for (std::size_t i = 0; i < d.controls.size() && i < views.size(); ++i) {
        const Control& c = d.controls[i];
        if (c.kind == Kind::kFrame || (c.flags & kFlagHidden))
            continue;
        Put(g, c.column, c.row, ControlCells(c, views[i]), c.width);
        if (static_cast<int>(i) == focus)
            Put(g, c.column - 1, c.row, {">"}, 1);
    }
    std::string out;
    for (Cells& line : g) {
        MakeRoom(line);
        out += Line(line) + "\n";
    }
    return out;
}

std::string Wrapped(const std::string& utf8, int columns) {
    if (columns <= 0)
        return utf8 + "\n";
    // Continued lines stand under the first's text, past its indent.
    const std::size_t indent = std::min(utf8.find_first_not_of(' '), utf8.size());
    const std::string lead(indent + 1, ' ');
    std::string out, line = utf8.substr(0, indent);
    int width = static_cast<int>(indent);
    bool words = false;  // the line holds a word
    for (std::size_t at = indent; at < utf8.size();) {
        std::size_t end = utf8.find(' ', at);
        if (end == std::string::npos)
            end = utf8.size();
        const std::string word = utf8.substr(at, end - at);
        const int w = ScreenColumns(word);
        if (words && width + 1 + w > columns) {
            out += line + "\n";
            line = lead;
            width = static_cast<int>(lead.size());
            words = false;
        }
        if (words) {
            line += " ";
            ++width;
        }
        line += word;
        width += w;
        words = true;
        at = end + 1;
    }
    return out + line + "\n";
}

}  // namespace glavro::dialogs
