// The week grids as one self-contained HTML page.
#include "importar/grids/GridsHtml.h"

#include <cstdio>
#include <future>
#include <string_view>
#include <vector>

namespace travalen {

namespace {

// Everything the page needs to look right on screen and on paper; printed, each grid
// starts a sheet, landscape, and the marks stay readable in black and white (each has a
// word or a sign, not only a colour).
constexpr const char* kStyle = R"(
body{font-family:"DejaVu Sans",Arial,sans-serif;font-size:10pt;margin:1.5em;color:#111}
h1{font-size:16pt;margin:0 0 .2em}
h2{font-size:13pt;margin:.2em 0}
.doc{color:#555;margin:0 0 .8em}
.summary{font-weight:bold;padding:.4em .6em;background:#fff4e0;border-left:4px solid #e08a00}
.summary.none{background:#eef6ee;border-left-color:#3a8a3a}
nav{columns:3 18em;margin:.6em 0 1em}
nav h3{font-size:11pt;margin:.4em 0;break-after:avoid}
nav ul{margin:0;padding-left:1.2em}
nav a{color:#0645ad;text-decoration:none}
.flag{font-size:9pt;font-weight:bold;margin-left:.3em}
.flag.err{color:#b00000}
.flag.chg{color:#a05a00}
section.grid{margin-top:2em;break-inside:avoid}
.sub{color:#555;margin:0 0 .4em}
table{border-collapse:collapse;width:100%;table-layout:fixed}
th,td{border:1px solid #999;padding:2px 3px;vertical-align:top}
thead th{background:#e8e8e8}
tbody th{background:#f4f4f4;width:6.5em;text-align:left;font-weight:normal}
.slot{font-weight:bold;display:block}
.time{color:#555;font-size:9pt}
.entry{padding:2px 3px;margin:1px 0;border-radius:2px}
.entry.lesson{background:#e6f0ff;border-left:3px solid #3a6fc4}
.entry.duty{background:repeating-linear-gradient(135deg,#fff8d8,#fff8d8 6px,#f3ecc8 6px,#f3ecc8 12px);border-left:3px dashed #9a7d00;font-style:italic}
.entry b,.entry span{display:block}
.kind{font-size:8pt;color:#6a5500;font-style:normal}
.entry.error{outline:2px solid #c00000;background:#ffe8e8}
.err{color:#b00000;font-weight:bold;font-size:9pt}
.entry.changed{box-shadow:inset -4px 0 0 #e08a00}
.chg{color:#a05a00;font-weight:bold;font-size:8pt}
td.changed{background:#fff4e0}
.before{color:#7a4a00;font-size:8.5pt;text-decoration:line-through;text-decoration-color:#c08040}
.totals{margin:.4em 0;font-weight:bold}
ul.notes li{color:#333}
ul.changes li{color:#7a4a00}
@page{size:A4 landscape;margin:10mm}
@media print{
  body{margin:0;font-size:8pt}
  ul.notes,ul.changes{margin:.1em 0}
  .notes-h,.changes-h{margin:.3em 0 0}
  nav a{color:#111}
  section.grid{break-before:page;margin-top:0}
  .entry,.before{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
)";

// Appends `text` with what HTML reads as markup escaped; the runs between such characters
// go in whole, since the page is tens of megabytes for a region.
void Escaped(std::string& out, std::string_view text) {
  // Escaped works by keeping `from` at the start of the run not yet copied. Each of the four
  // characters flushes text[from, i) and then its entity. For example, "a<b" appends "a", then
  // "&lt;", then the tail "b".
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      default:
        // Ordinary bytes stay in the pending run. The bytes of multi-byte UTF-8 characters are all
        // 0x80 or higher and never equal these ASCII marks, so accented names pass through
        // untouched.
        continue;
    }
    out.append(text, from, i - from);
    out += entity;
    from = i + 1;
  }
  // Flushes whatever follows the last escaped character, or the whole text when nothing needed
  // escaping. An empty text appends nothing.
  out.append(text, from, text.size() - from);
}

// Returns a fresh string for places that build the page with `+` instead of appending to `out`.
std::string Esc(std::string_view text) {
  std::string out;
  Escaped(out, text);
  return out;
}

// <tag class="cls">text</tag>, escaped.
void Element(std::string& out, const char* open, std::string_view text, const char* close) {
  out += open;
  Escaped(out, text);
  out += close;
}

// %g drops trailing zeros, so 18.0 hours prints "18" and 2.5 prints "2.5"; it keeps at most six
// significant digits.
std::string Hours(double hours) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", hours);
  return text;
}

// Both flags can appear together. Each carries a sign and a word, so it stays legible when printed
// without colour.
void Flags(std::string& out, const Grid& grid) {
  if (grid.HasErrors()) out += "<span class=\"flag err\">⚠ errores</span>";
  if (grid.Changed()) out += "<span class=\"flag chg\">● cambios</span>";
}

// Each link targets `#anchor`, and Section writes the same `grid.anchor` as the section's id, so
// the two must stay identical for the index to jump correctly.
void Index(std::string& out, const char* heading, const std::vector<Grid>& grids) {
  out += "<h3>";
  out += heading;
  out += "</h3><ul>";
  for (const Grid& grid : grids) {
    out += "<li><a href=\"#";
    out += grid.anchor;
    out += "\">";
    Escaped(out, grid.title);
    out += "</a>";
    Flags(out, grid);
    out += "</li>";
  }
  out += "</ul>";
}

// The classes combine, so a duty with errors that changed gets class "entry duty error changed".
// Section passes `withTeacher` true only for group grids; on a teacher's grid the name would
// repeat in every entry.
void Entry(std::string& out, const GridEntry& e, bool withTeacher) {
  out += "<div class=\"entry ";
  out += e.duty ? "duty" : "lesson";
  if (!e.errors.empty()) out += " error";
  if (e.changed) out += " changed";
  // The title in bold, then group, room and teacher a line each. Spans without classes:
  // a region's page has two hundred thousand entries, and a class on each name would
  // make it a fifth larger.
  out += "\"><b>";
  Escaped(out, e.title);
  if (e.duty) out += " <span class=\"kind\">(actividad)</span>";
  out += "</b>";
  if (!e.group.empty()) Element(out, "<span>", e.group, "</span>");
  if (!e.room.empty()) Element(out, "<span>", e.room, "</span>");
  if (withTeacher) Element(out, "<span>", e.teacher, "</span>");
  if (!e.dates.empty()) Element(out, "<span class=\"dates\">", e.dates, "</span>");
  for (const std::string& error : e.errors)
    Element(out, "<span class=\"err\">⚠ ", error, "</span>");
  if (e.changed) out += "<span class=\"chg\">● cambiado</span>";
  out += "</div>";
}

// An empty list writes nothing, not even its heading. `cls` names both the heading ("notes-h") and
// the list ("notes"), matching the print rules in kStyle.
void Lines(std::string& out, const char* cls, const char* heading,
           const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out += "<p class=\"" + std::string(cls) + "-h\"><b>";
  out += heading;
  out += "</b></p><ul class=\"" + std::string(cls) + "\">";
  for (const std::string& line : lines) Element(out, "<li>", line, "</li>");
  out += "</ul>";
}

// What every grid's table has the same: its head, and the head cell of each row.
struct TableFrame {
  // Opens the table, writes the day header row, and leaves <tbody> open for the rows.
  std::string head;
  // rows[i] opens the <tr> for the i-th entry of grids.timeSlots and ends after its head cell,
  // left open for the day cells.
  std::vector<std::string> rows;
};

// The frame is built once per page and then only read by every Section, including those written on
// the other thread.
TableFrame Frame(const TimetableGrids& grids) {
  TableFrame frame;
  frame.head = "<table><thead><tr><th>Tramo</th>";
  // The order of `grids.days` fixes the column order. Section walks the same vector per row, so
  // each cell lands under its day.
  for (const int day : grids.days) {
    frame.head += "<th>";
    frame.head += DayName(day);
    frame.head += "</th>";
  }
  frame.head += "</tr></thead><tbody>";
  for (const ExportNames::Slot& slot : grids.timeSlots) {
    std::string& row = frame.rows.emplace_back("<tr><th><span class=\"slot\">");
    Escaped(row, slot.label);
    row += "</span><span class=\"time\">" + ClockTime(slot.start) + "–" + ClockTime(slot.end) +
           "</span></th>";
  }
  return frame;
}

void Section(std::string& out, const TimetableGrids& grids, const TableFrame& frame,
             const Grid& grid) {
  const bool group = grid.kind == Grid::Kind::Group;
  out += "<section class=\"grid ";
  out += group ? "group" : "teacher";
  out += "\" id=\"";
  out += grid.anchor;
  out += "\"><h2>";
  Escaped(out, grid.title);
  out += "</h2><p class=\"sub\">";
  out += group ? "Grupo" : "Profesor";
  out += " · ";
  Escaped(out, grid.subtitle);
  out += "</p>";
  out += frame.head;
  // `row` is the slot's position in grids.timeSlots. It indexes both frame.rows and grid.At, so
  // the two must agree.
  for (std::size_t row = 0; row < grids.timeSlots.size(); ++row) {
    out += frame.rows[row];
    for (const int day : grids.days) {
      const GridCell& cell = grid.At(row, day);
      // A changed cell gets a tinted background. After its entries come the struck-through
      // `before` lines showing what the previous result had there.
      out += cell.Changed() ? "<td class=\"changed\">" : "<td>";
      for (const GridEntry& entry : cell.entries) Entry(out, entry, group);
      for (const std::string& line : cell.before)
        Element(out, "<div class=\"before\">", line, "</div>");
      out += "</td>";
    }
    out += "</tr>";
  }
  out += "</tbody></table><p class=\"totals\">Horas de clase: ";
  out += Hours(grid.lessonHours);
  out += " · Horas de guardia y otras actividades: ";
  out += Hours(grid.dutyHours);
  out += "</p>";
  Lines(out, "notes", "Fuera de la tabla y avisos", grid.notes);
  Lines(out, "changes", "Cambios respecto al resultado anterior", grid.changes);
  out += "</section>\n";
}

}  // namespace

// A negative minute count yields an empty string. For example, 545 minutes gives 545/60 = 9 and
// 545%60 = 5, printed "9:05".
std::string ClockTime(long minutes) {
  if (minutes < 0) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%ld:%02ld", minutes / 60, minutes % 60);
  return text;
}

std::string TimetableGridsHtml(const TimetableGrids& grids) {
  // About what the head and a grid take, so that the page grows without copies.
  constexpr std::size_t kHeadBytes = 8192, kGridBytes = 6000;
  std::string out;
  // The reservation is only an estimate: 100 teachers and 20 groups reserve 8192 + 120·6000 =
  // 728,192 bytes. A larger page simply regrows the string.
  out.reserve(kHeadBytes + (grids.teachers.size() + grids.groups.size()) * kGridBytes);
  out += "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\"><title>Horarios · ";
  Escaped(out, grids.documentName);
  out += "</title><style>";
  out += kStyle;
  out +=
      "</style></head><body><header><h1>Horarios del documento para Séneca</h1><p class=\"doc\">";
  Escaped(out, grids.documentName);
  out += " · " + std::to_string(grids.teachers.size()) + " profesores, " +
         std::to_string(grids.groups.size()) + " grupos</p>";
  // The banner gets the "none" style only when no teacher changed, appeared or disappeared. When
  // no comparison ran, the reason for that is shown instead, if one was given; otherwise no banner
  // is written.
  if (grids.changes.compared)
    out +=
        std::string("<p class=\"summary") +
        (grids.changes.teachersChanged + grids.changes.teachersAdded + grids.changes.teachersGone ==
                 0
             ? " none"
             : "") +
        "\">" + Esc(grids.changes.Summary()) + "</p>";
  else if (!grids.changes.unreadable.empty())
    out += "<p class=\"summary\">" + Esc(grids.changes.unreadable) + "</p>";
  Lines(out, "changes", "Profesores que ya no están", grids.changes.gone);
  Lines(out, "notes", "Errores que no señalan a ningún profesor", grids.unplacedErrors);
  out += "<nav>";
  Index(out, "Profesores", grids.teachers);
  Index(out, "Grupos", grids.groups);
  out += "</nav></header>\n";
  // The frame must exist before the task starts, since the lambda captures it and `grids` by
  // reference.
  const TableFrame frame = Frame(grids);
  // A region has thousands of grids and a page of tens of megabytes: the groups' part is
  // written on another core while this one writes the teachers'.
  std::future<std::string> groups = std::async(std::launch::async, [&] {
    std::string part;
    part.reserve(grids.groups.size() * kGridBytes);
    for (const Grid& grid : grids.groups) Section(part, grids, frame, grid);
    return part;
  });
  for (const Grid& grid : grids.teachers) Section(out, grids, frame, grid);
  // get() waits for the groups' part. An exception thrown inside the task is rethrown here.
  out += groups.get();
  out += "</body></html>\n";
  return out;
}

}  // namespace travalen
