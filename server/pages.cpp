#include "server/pages.h"

#include "server/web_text.h"

namespace leaderboard {

namespace {

constexpr const char *kSiteTitle = "Leaderboards";

// Light and dark schemes follow the reader's system setting; narrow screens
// keep every column by letting long names wrap and the table scroll.
constexpr const char *kStylesheet = R"css(:root {
  color-scheme: light dark;
  --bg: #fbfbf8; --fg: #1d1f21; --muted: #5d6166; --line: #dcdcd5;
  --head: #efefe8; --accent: #176b2f; --best: #fff6c2;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #14171a; --fg: #e7e7e3; --muted: #a3a8ae; --line: #30343a;
    --head: #1e2226; --accent: #6fd47c; --best: #3a3416;
  }
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--fg);
  font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 56rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.5rem; margin: 0.5rem 0 0.25rem; overflow-wrap: anywhere; }
p { margin: 0.25rem 0 1rem; color: var(--muted); }
a { color: var(--accent); }
.scroll { overflow-x: auto; }
table { width: 100%; border-collapse: collapse; }
th, td { padding: 0.45rem 0.6rem; border-bottom: 1px solid var(--line); text-align: left;
  vertical-align: top; }
th { background: var(--head); font-weight: 600; white-space: nowrap; }
td { overflow-wrap: anywhere; }
.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.first tbody tr:first-child td { font-weight: 600; background: var(--best); }
time { color: var(--muted); font-variant-numeric: tabular-nums; }
time span { white-space: nowrap; }
.first tbody tr:first-child time { font-weight: normal; }
nav { display: flex; justify-content: space-between; gap: 1rem; margin: 1rem 0; }
@media (max-width: 36rem) {
  body { font-size: 15px; }
  main { padding: 0.5rem; }
  th, td { padding: 0.4rem 0.3rem; }
}
)css";

std::string document(std::string_view title, const std::string &content)
{
    std::string html;
    html.reserve(content.size() + 512);
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
    html += escape_html(title);
    html += "</title>\n<link rel=\"stylesheet\" href=\"";
    html += kStylesheetPath;
    html += "\">\n</head>\n<body>\n<main>\n";
    html += content;
    html += "</main>\n</body>\n</html>\n";
    return html;
}

std::string cell(std::string_view text, const char *css_class = nullptr)
{
    std::string html = css_class != nullptr ? std::string("<td class=\"") + css_class + "\">" : "<td>";
    html += escape_html(text);
    html += "</td>";
    return html;
}

std::string link(const std::string &href, std::string_view text)
{
    return "<a href=\"" + escape_html(href) + "\">" + escape_html(text) + "</a>";
}

std::string board_title(const Board &board)
{
    return board.game + " " + board.version + " \xC2\xB7 " + board.mode + " \xC2\xB7 " + board.option;
}

std::string time_cell(std::int64_t seconds)
{
    const std::string iso = format_iso_time(seconds);
    if (iso.empty())
        return "<td></td>";
    // Date and time each stay whole, so a narrow column breaks between them.
    const std::string shown = format_short_time(seconds);
    const std::size_t space = shown.find(' ');
    const std::string day = shown.substr(0, space);
    const std::string hour = space == std::string::npos ? std::string() : shown.substr(space + 1);
    return "<td><time datetime=\"" + iso + "\"><span>" + escape_html(day) + "</span> <span>" +
           escape_html(hour) + "</span></time></td>";
}

} // namespace

std::string board_page_link(const Board &board, std::uint64_t offset)
{
    std::string href = std::string(kBoardPagePath) + "?game=" + percent_encode(board.game) +
                       "&version=" + percent_encode(board.version) + "&mode=" + percent_encode(board.mode) +
                       "&option=" + percent_encode(board.option);
    if (offset > 0)
        href += "&offset=" + std::to_string(offset);
    return href;
}

std::string render_board_list(const std::vector<BoardSummary> &boards, bool truncated)
{
    std::string content = "<h1>" + std::string(kSiteTitle) + "</h1>\n";
    if (boards.empty()) {
        content += "<p>No scores yet.</p>\n";
        return document(kSiteTitle, content);
    }
    content += "<p>" + std::to_string(boards.size()) + (boards.size() == 1 ? " board" : " boards") +
               (truncated ? " shown; there are more." : ".") + "</p>\n";
    content +=
        "<div class=\"scroll\"><table>\n<thead><tr><th>Game</th><th>Version</th><th>Mode</th>"
        "<th>Option</th><th class=\"num\">Scores</th><th class=\"num\">Best</th></tr></thead>\n<tbody>\n";
    for (const BoardSummary &summary : boards) {
        const Board &b = summary.board;
        content += "<tr><td>" + link(board_page_link(b, 0), b.game) + "</td>" + cell(b.version) +
                   cell(b.mode) + cell(b.option) + cell(std::to_string(summary.scores), "num") +
                   cell(std::to_string(shown_score(b, summary.best)), "num") + "</tr>\n";
    }
    content += "</tbody>\n</table></div>\n";
    return document(kSiteTitle, content);
}

std::string render_board_page(const BoardPage &page)
{
    const std::string title = board_title(page.board);
    std::string content = "<h1>" + escape_html(title) + "</h1>\n<p>";
    if (!page.rows.empty())
        content += "Ranks " + std::to_string(page.rows.front().rank) + "\xE2\x80\x93" +
                   std::to_string(page.rows.back().rank) + ". ";
    content += "Times are UTC. " + link("/", "All boards") + "</p>\n";
    content += std::string("<div class=\"scroll\"><table") + (page.offset == 0 ? " class=\"first\"" : "") +
               ">\n<thead><tr><th class=\"num\">Rank</th><th>Name</th><th class=\"num\">Score</th>"
               "<th>Set</th></tr></thead>\n<tbody>\n";
    for (const PlacedRow &placed : page.rows) {
        content += "<tr>" + cell(std::to_string(placed.rank), "num") + cell(placed.row.name) +
                   cell(std::to_string(shown_score(page.board, placed.row.score)), "num") +
                   time_cell(placed.set_at) + "</tr>\n";
    }
    content += "</tbody>\n</table></div>\n<nav>";
    const auto step = static_cast<std::uint64_t>(page.page_rows > 0 ? page.page_rows : 1);
    content += page.offset > 0
                   ? link(board_page_link(page.board, page.offset > step ? page.offset - step : 0),
                          "\xE2\x86\x90 Previous " + std::to_string(step))
                   : std::string("<span></span>");
    if (page.more)
        content += link(board_page_link(page.board, page.offset + page.rows.size()),
                        "Next " + std::to_string(step) + " \xE2\x86\x92");
    content += "</nav>\n";
    return document(title, content);
}

std::string render_error_page(int status, std::string_view message)
{
    const std::string title = std::to_string(status) + " \xC2\xB7 " + std::string(message);
    return document(title, "<h1>" + escape_html(message) + "</h1>\n<p>" + link("/", "All boards") + "</p>\n");
}

const std::string &stylesheet()
{
    static const std::string text = kStylesheet;
    return text;
}

} // namespace leaderboard
