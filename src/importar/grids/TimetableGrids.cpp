// The week grids of an import document and what changed since the earlier one.
#include "importar/grids/TimetableGrids.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "exchange/Platform.h"

namespace travalen {

struct GridTexts {
  ExportNames names;
  std::deque<std::string> made;  // a deque: what it holds stays where it is as it grows
};

namespace {

constexpr int kDays = 7;

// a + b + …, for texts some of which are views.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

int DayNumber(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '7') return 0;
  return text[0] - '0';
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One activity block of a teacher with where it goes and how it is shown.
struct Placed {
  const ResultEntry* entry = nullptr;
  std::size_t row = 0;
  int day = 0;  // 0: in no cell
  bool inGrid = false;
  GridEntry shown;
};

class Builder {
 public:
  Builder(const ExportNames& names, const ConversionReport& report)
      : texts_(std::make_shared<GridTexts>()), names_(texts_->names), report_(report) {
    texts_->names = names;
    grids_.texts = texts_;
  }

  TimetableGrids Build(const std::vector<ResultTeacher>& current,
                       const std::vector<ResultTeacher>* previous) {
    grids_.timeSlots = names_.SlotsInOrder();
    for (std::size_t row = 0; row < grids_.timeSlots.size(); ++row)
      slotRows_.try_emplace(grids_.timeSlots[row].key, row);
    UsualDates(current);

    std::vector<std::vector<Placed>> placed(current.size());
    grids_.teachers.reserve(current.size());
    bool weekend[2] = {false, false};
    for (std::size_t t = 0; t < current.size(); ++t) {
      const ResultTeacher& teacher = current[t];
      Grid& grid = grids_.teachers.emplace_back();
      grid.kind = Grid::Kind::Teacher;
      grid.anchor = "p" + std::to_string(t + 1);
      grid.title = TeacherName(teacher.employee);
      teacherNames_.push_back(TeacherText(teacher.employee, grid.title));
      grid.subtitle = "Empleado " + (teacher.employee.empty() ? "sin clave" : teacher.employee);
      teacherIndex_.try_emplace(teacher.employee, t);
      placed[t].reserve(teacher.entries.size());
      for (const ResultEntry& entry : teacher.entries) {
        Placed p = Place(entry);
        if (p.day >= 6) weekend[p.day - 6] = true;
        placed[t].push_back(std::move(p));
      }
    }
    grids_.days = {1, 2, 3, 4, 5};
    if (weekend[0]) grids_.days.push_back(6);
    if (weekend[1]) grids_.days.push_back(7);

    MarkFindings(placed);
    if (previous != nullptr) Compare(current, *previous, placed);
    Fill(current, placed);
    return std::move(grids_);
  }

 private:
  std::string TeacherName(const std::string& employee) const {
    std::string name = names_.Teacher(employee);
    return name.empty() ? "Empleado " + (employee.empty() ? "sin clave" : employee) : name;
  }

  // The same as a text of the grids': the export's own when it has the key.
  std::string_view TeacherText(const std::string& employee, const std::string& name) {
    const std::string& known = names_.Teacher(employee);
    return known.empty() ? Made(name) : std::string_view(known);
  }

  // `name` of the export, or `fallback` + key when the export has no name for the key.
  std::string_view NameOr(const std::string& name, const char* fallback, const std::string& key) {
    return name.empty() ? Made(fallback + key) : std::string_view(name);
  }

  std::string_view Made(std::string text) { return texts_->made.emplace_back(std::move(text)); }

  // The dates nearly every block carries: the school year's. Others are shown.
  void UsualDates(const std::vector<ResultTeacher>& teachers) {
    std::map<std::pair<std::string, std::string>, std::size_t> counts;
    for (const ResultTeacher& teacher : teachers)
      for (const ResultEntry& entry : teacher.entries) ++counts[{entry.start, entry.end}];
    std::size_t most = 0;
    for (const auto& [dates, count] : counts)
      if (count > most) {
        most = count;
        usualDates_ = dates;
      }
  }

  Placed Place(const ResultEntry& entry) {
    Placed p;
    p.entry = &entry;
    const auto row = slotRows_.find(entry.slot);
    p.day = DayNumber(entry.day);
    if (row != slotRows_.end() && p.day != 0) {
      p.row = row->second;
      p.inGrid = true;
    }
    GridEntry& shown = p.shown;
    // A block with a subject is a lesson; one without is an activity of its own (a duty,
    // a meeting). X_ACTIVIDAD cannot tell them apart: "1" is teaching in some schools and
    // a duty in others.
    shown.duty = entry.subject.empty();
    shown.title = shown.duty ? NameOr(names_.Activity(entry.activity), "Actividad ", entry.activity)
                             : NameOr(names_.Subject(entry.subject), "Materia ", entry.subject);
    if (!entry.unit.empty()) shown.group = NameOr(names_.Unit(entry.unit), "Unidad ", entry.unit);
    if (!entry.room.empty())
      shown.room = NameOr(names_.Room(entry.room), "Dependencia ", entry.room);
    if (entry.start != usualDates_.first || entry.end != usualDates_.second)
      shown.dates = Made("del " + (entry.start.empty() ? "?" : entry.start) + " al " +
                         (entry.end.empty() ? "?" : entry.end));
    return p;
  }

  // "Lunes 1ª" for an entry's day and slot, as the grids name them.
  std::string Where(const ResultEntry& entry) const {
    const int day = DayNumber(entry.day);
    std::string where = day != 0 ? DayName(day) : "día «" + entry.day + "»";
    const auto row = slotRows_.find(entry.slot);
    where += row != slotRows_.end() ? " " + grids_.timeSlots[row->second].label
                                    : " tramo «" + entry.slot + "»";
    return where;
  }

  std::string Describe(const ResultEntry& entry) {
    const Placed p = Place(entry);
    std::string text = Join({Where(entry), ": ", p.shown.title});
    for (const std::string_view part : {p.shown.group, p.shown.room, p.shown.dates})
      if (!part.empty()) text += Join({", ", part});
    return text;
  }

  // The employee key of a finding about a teacher: "Profesor «ABR» Nombre (empleado K)".
  static std::optional<std::string> FindingEmployee(const std::string& item) {
    const std::string marker = "(empleado ";
    const std::size_t at = item.rfind(marker);
    if (at == std::string::npos || item.back() != ')') return std::nullopt;
    return item.substr(at + marker.size(), item.size() - 1 - at - marker.size());
  }

  // Day and slot of a finding about one activity block: "día 3, tramo «2ª», …: what".
  bool FindingCell(const std::string& detail, int& day, std::size_t& row,
                   std::string& reason) const {
    const std::string dayWord = "día ";
    if (detail.rfind(dayWord, 0) != 0) return false;
    const std::size_t comma = detail.find(", tramo «");
    if (comma == std::string::npos) return false;
    day = DayNumber(detail.substr(dayWord.size(), comma - dayWord.size()));
    const std::size_t labelStart = comma + std::string(", tramo «").size();
    const std::size_t labelEnd = detail.find("»", labelStart);
    if (day == 0 || labelEnd == std::string::npos) return false;
    const std::string label = detail.substr(labelStart, labelEnd - labelStart);
    bool found = false;
    for (std::size_t r = 0; r < grids_.timeSlots.size() && !found; ++r)
      if (grids_.timeSlots[r].label == label || grids_.timeSlots[r].key == label) {
        row = r;
        found = true;
      }
    if (!found) return false;
    const std::size_t what = detail.find("): ");
    reason = what == std::string::npos ? detail : detail.substr(what + 3);
    return true;
  }

  // Errors go on the blocks they are about, or under the grid of their teacher; the
  // entries left out of the document (DIA 0) and other warnings about a teacher under
  // the grid.
  void MarkFindings(std::vector<std::vector<Placed>>& placed) {
    for (const Finding& finding : report_.findings) {
      const std::optional<std::string> employee = FindingEmployee(finding.item);
      const auto teacher = employee ? teacherIndex_.find(*employee) : teacherIndex_.end();
      if (teacher == teacherIndex_.end()) {
        if (finding.severity == Severity::Error)
          grids_.unplacedErrors.push_back(finding.item + ": " + finding.detail);
        continue;
      }
      Grid& grid = grids_.teachers[teacher->second];
      if (finding.category == FindingCategory::TeacherWithoutActivities) continue;  // said below
      if (finding.severity != Severity::Error) {
        grid.notes.push_back(std::string(CategoryTitle(finding.category)) + ": " + finding.detail);
        continue;
      }
      int day = 0;
      std::size_t row = 0;
      std::string reason;
      bool marked = false;
      if (FindingCell(finding.detail, day, row, reason))
        for (Placed& p : placed[teacher->second])
          if (p.inGrid && p.day == day && p.row == row) {
            p.shown.errors.push_back(reason);
            marked = true;
          }
      if (!marked) grid.notes.push_back("Error: " + finding.detail);
    }
  }

  // Two results of the same document, teacher by teacher (X_EMPLEADO and F_TOMAPOS, the
  // n-th block of a key with the n-th), block by block.
  void Compare(const std::vector<ResultTeacher>& current,
               const std::vector<ResultTeacher>& previous,
               std::vector<std::vector<Placed>>& placed) {
    TimetableChanges& changes = grids_.changes;
    changes.compared = true;
    std::unordered_map<std::string, std::vector<std::size_t>> earlier;
    auto key = [](const ResultTeacher& t) { return t.employee + '\x1f' + t.takingUp; };
    for (std::size_t i = 0; i < previous.size(); ++i) earlier[key(previous[i])].push_back(i);
    std::unordered_map<std::string, std::size_t> taken;
    std::vector<bool> matched(previous.size(), false);
    for (std::size_t t = 0; t < current.size(); ++t) {
      const std::string k = key(current[t]);
      const auto found = earlier.find(k);
      const std::size_t n = taken[k]++;
      Grid& grid = grids_.teachers[t];
      if (found == earlier.end() || n >= found->second.size()) {
        ++changes.teachersAdded;
        changes.entriesAdded += current[t].entries.size();
        grid.changes.push_back("Profesor nuevo: no estaba en el resultado anterior.");
        for (Placed& p : placed[t]) p.shown.changed = true;
        continue;
      }
      const std::size_t before = found->second[n];
      matched[before] = true;
      if (CompareTeacher(previous[before], placed[t], grid))
        ++changes.teachersChanged;
      else
        ++changes.teachersUnchanged;
    }
    for (std::size_t i = 0; i < previous.size(); ++i) {
      if (matched[i]) continue;
      ++changes.teachersGone;
      changes.entriesRemoved += previous[i].entries.size();
      changes.gone.push_back(
          TeacherName(previous[i].employee) + " (empleado " + previous[i].employee +
          "): " + Plural(previous[i].entries.size(), "actividad", "actividades") +
          " en el resultado anterior");
    }
  }

  static auto Fields(const ResultEntry& e) {
    return std::tie(e.day, e.slot, e.room, e.unit, e.course, e.subject, e.start, e.end, e.from,
                    e.to, e.activity);
  }

  // What differs between two blocks of one teacher, in words.
  std::string Differences(const ResultEntry& was, const ResultEntry& is) {
    const Placed a = Place(was);
    const Placed b = Place(is);
    std::vector<std::string> parts;
    auto say = [&](const char* what, std::string_view x, std::string_view y) {
      parts.push_back(
          Join({what, " «", x.empty() ? "ninguno" : x, "» → «", y.empty() ? "ninguno" : y, "»"}));
    };
    if (was.day != is.day || was.slot != is.slot) say("día y tramo", Where(was), Where(is));
    if (was.unit != is.unit || was.course != is.course) say("grupo", a.shown.group, b.shown.group);
    if (was.subject != is.subject || was.activity != is.activity)
      say("materia o actividad", a.shown.title, b.shown.title);
    if (was.room != is.room) say("aula", a.shown.room, b.shown.room);
    if (was.start != is.start || was.end != is.end)
      say("fechas", was.start + " a " + was.end, is.start + " a " + is.end);
    if (was.from != is.from || was.to != is.to)
      say("horas", was.from + " a " + was.to, is.from + " a " + is.to);
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
  }

  // Marks what changed and says it under the grid; true when anything did.
  bool CompareTeacher(const ResultTeacher& previous, std::vector<Placed>& now, Grid& grid) {
    TimetableChanges& changes = grids_.changes;
    const std::vector<ResultEntry>& old = previous.entries;
    // Most teachers of a result sent again are as they were, block for block.
    if (std::equal(old.begin(), old.end(), now.begin(), now.end(),
                   [](const ResultEntry& was, const Placed& is) { return was == *is.entry; }))
      return false;
    // The earlier blocks sorted by their values, identical ones in document order: a block
    // pairs with the last identical earlier one not yet paired.
    std::vector<std::size_t>& order = order_;
    order.resize(old.size());
    for (std::size_t o = 0; o < old.size(); ++o) order[o] = o;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const auto x = Fields(old[a]), y = Fields(old[b]);
      return x < y || (x == y && a < b);
    });
    std::vector<std::size_t>& paired = paired_;  // per run of identical blocks, by its start
    paired.assign(old.size(), 0);
    std::vector<bool> oldUsed(old.size(), false);
    std::vector<std::size_t> fresh;  // indexes into `now` with no identical earlier block
    for (std::size_t i = 0; i < now.size(); ++i) {
      const auto values = Fields(*now[i].entry);
      const auto first =
          std::lower_bound(order.begin(), order.end(), values,
                           [&](std::size_t o, const auto& v) { return Fields(old[o]) < v; });
      const auto last =
          std::upper_bound(first, order.end(), values,
                           [&](const auto& v, std::size_t o) { return v < Fields(old[o]); });
      std::size_t* taken =
          first == last ? nullptr : &paired[static_cast<std::size_t>(first - order.begin())];
      if (taken != nullptr && static_cast<std::size_t>(last - first) > *taken) {
        oldUsed[*(last - 1 - static_cast<std::ptrdiff_t>(*taken))] = true;
        ++*taken;
      } else {
        fresh.push_back(i);
      }
    }
    // A block changed in place (same day and slot), else moved (same group, subject and
    // activity elsewhere); what pairs with nothing was added or removed.
    auto pairWith = [&](std::size_t i, auto same) -> std::optional<std::size_t> {
      for (std::size_t o = 0; o < previous.entries.size(); ++o)
        if (!oldUsed[o] && same(previous.entries[o], *now[i].entry)) return o;
      return std::nullopt;
    };
    auto samePlace = [](const ResultEntry& a, const ResultEntry& b) {
      return a.day == b.day && a.slot == b.slot;
    };
    auto sameLesson = [](const ResultEntry& a, const ResultEntry& b) {
      return a.unit == b.unit && a.subject == b.subject && a.activity == b.activity;
    };
    std::vector<std::pair<std::size_t, std::size_t>> changedPairs;
    std::vector<std::size_t> added;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::size_t> rest;
      for (std::size_t i : fresh) {
        const auto o = pass == 0 ? pairWith(i, samePlace) : pairWith(i, sameLesson);
        if (o) {
          oldUsed[*o] = true;
          changedPairs.emplace_back(*o, i);
        } else {
          rest.push_back(i);
        }
      }
      fresh = std::move(rest);
    }
    added = std::move(fresh);
    std::sort(changedPairs.begin(), changedPairs.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });

    for (const auto& [o, i] : changedPairs) {
      const ResultEntry& was = previous.entries[o];
      now[i].shown.changed = true;
      grid.changes.push_back("Cambiada: " + Describe(*now[i].entry) + " (" +
                             Differences(was, *now[i].entry) + ")");
      removed_.push_back({TeacherOf(grid), was, "Antes: " + Describe(was)});
    }
    for (std::size_t i : added) {
      now[i].shown.changed = true;
      grid.changes.push_back("Añadida: " + Describe(*now[i].entry));
    }
    for (std::size_t o = 0; o < previous.entries.size(); ++o) {
      if (oldUsed[o]) continue;
      grid.changes.push_back("Quitada: " + Describe(previous.entries[o]));
      removed_.push_back(
          {TeacherOf(grid), previous.entries[o], "Quitada: " + Describe(previous.entries[o])});
    }
    const std::size_t removedHere = std::count(oldUsed.begin(), oldUsed.end(), false);
    changes.entriesAdded += added.size();
    changes.entriesChanged += changedPairs.size();
    changes.entriesRemoved += removedHere;
    return !changedPairs.empty() || !added.empty() || removedHere != 0;
  }

  // A block of the earlier result that is not there any more, or a changed block's earlier
  // values (in the same cell when only its group, subject, room or dates changed): its
  // earlier cell says what was there.
  struct Removed {
    std::size_t teacher;  // the index of the teacher's grid
    ResultEntry entry;
    std::string line;
  };

  // The index in groups_ of the unit's grid, made on first use.
  std::size_t GroupGrid(const std::string& unit, std::string_view title) {
    const auto [at, added] = groupIndex_.try_emplace(unit, groups_.size());
    if (added) {
      Grid& grid = groups_.emplace_back();
      grid.kind = Grid::Kind::Group;
      grid.title = title;
      grid.subtitle = "Unidad " + unit;
    }
    return at->second;
  }

  std::size_t TeacherOf(const Grid& grid) const {
    return static_cast<std::size_t>(&grid - grids_.teachers.data());
  }

  // What goes into a cell of a grid, in the order it goes in: an entry of a teacher's, or
  // a line of what the earlier result had there.
  struct Staged {
    std::uint32_t cell;
    std::size_t teacher;
    Placed* placed;
  };
  struct StagedLine {
    std::uint32_t cell;
    std::string line;
  };

  std::uint32_t Cell(std::size_t row, int day) const {
    return static_cast<std::uint32_t>(row * kDays + static_cast<std::size_t>(day - 1));
  }

  // Lays `staged` out as one of a grid's lists, cell after cell, in the order staged within
  // a cell, each item as `take` makes it.
  template <typename Source, typename Item, typename Take>
  void Lay(std::vector<Source>& staged, std::vector<Item>& items,
           std::vector<std::uint32_t>& starts, Take take) {
    const std::size_t cells = grids_.timeSlots.size() * kDays;
    starts.assign(cells + 1, 0);
    for (const Source& s : staged) ++starts[s.cell + 1];
    for (std::size_t c = 1; c <= cells; ++c) starts[c] += starts[c - 1];
    next_.assign(starts.begin(), starts.end() - 1);
    items.resize(staged.size());
    for (Source& s : staged) items[next_[s.cell]++] = take(s);
  }

  // The grid's hours and marks, once its lists are laid out. A school counts its hours in
  // sessions: a lesson given to two groups at once is one hour of the teacher's, and a cell
  // with a lesson is a lesson hour, else a duty hour.
  static void Count(Grid& grid) {
    for (std::size_t c = 0; c + 1 < grid.entryStart.size(); ++c) {
      const auto first = grid.entries.begin() + grid.entryStart[c];
      const auto last = grid.entries.begin() + grid.entryStart[c + 1];
      if (first == last) continue;
      const bool lesson = std::any_of(first, last, [](const GridEntry& e) { return !e.duty; });
      (lesson ? grid.lessonHours : grid.dutyHours) += 1;
    }
    for (const GridEntry& e : grid.entries) {
      grid.errorsInCells = grid.errorsInCells || !e.errors.empty();
      grid.changesInCells = grid.changesInCells || e.changed;
    }
    grid.changesInCells = grid.changesInCells || !grid.before.empty();
  }

  void Fill(const std::vector<ResultTeacher>& current, std::vector<std::vector<Placed>>& placed) {
    std::vector<std::vector<Staged>> groupEntries;  // per group, as groups_
    for (std::size_t t = 0; t < current.size(); ++t) {
      Grid& grid = grids_.teachers[t];
      if (placed[t].empty())
        grid.notes.insert(grid.notes.begin(),
                          "Sin actividades: su bloque va a Séneca sin ninguna actividad.");
      for (Placed& p : placed[t]) {
        if (!p.shown.group.empty()) {
          const std::size_t g = GroupGrid(p.entry->unit, p.shown.group);
          if (p.inGrid) {
            if (groupEntries.size() <= g) groupEntries.resize(g + 1);
            groupEntries[g].push_back({Cell(p.row, p.day), t, &p});
          } else {
            groups_[g].notes.push_back("Fuera de la tabla: " + Describe(*p.entry) + " (" +
                                       grid.title + ")");
          }
        }
        if (!p.inGrid) {
          std::string note =
              "Fuera de la tabla (la exportación no tiene ese día o tramo): " + Describe(*p.entry);
          for (const std::string& error : p.shown.errors) note += ". Error: " + error;
          grid.notes.push_back(std::move(note));
        }
      }
    }
    // The groups' cells take copies of the teachers' entries; the teachers' grids then take
    // the entries themselves.
    groupEntries.resize(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g)
      Lay(groupEntries[g], groups_[g].entries, groups_[g].entryStart, [&](const Staged& s) {
        GridEntry entry = s.placed->shown;
        entry.teacher = teacherNames_[s.teacher];
        return entry;
      });
    std::vector<Staged> entries;  // of one teacher
    for (std::size_t t = 0; t < current.size(); ++t) {
      entries.clear();
      for (Placed& p : placed[t])
        if (p.inGrid) entries.push_back({Cell(p.row, p.day), t, &p});
      Grid& grid = grids_.teachers[t];
      Lay(entries, grid.entries, grid.entryStart,
          [](const Staged& s) { return std::move(s.placed->shown); });
    }

    // What the earlier result had where this one has it no more: its earlier cell says so.
    std::vector<std::vector<StagedLine>> teacherBefore(grids_.teachers.size());
    std::vector<std::vector<StagedLine>> groupBefore(groups_.size());
    for (const Removed& r : removed_) {
      const Placed earlier = Place(r.entry);
      if (!earlier.inGrid) continue;
      const std::uint32_t cell = Cell(earlier.row, earlier.day);
      teacherBefore[r.teacher].push_back({cell, r.line});
      if (const auto group = groupIndex_.find(r.entry.unit); group != groupIndex_.end())
        groupBefore[group->second].push_back(
            {cell, r.line + " (" + grids_.teachers[r.teacher].title + ")"});
    }
    auto layBefore = [&](std::vector<StagedLine>& staged, Grid& grid) {
      if (!staged.empty())
        Lay(staged, grid.before, grid.beforeStart, [](StagedLine& s) { return std::move(s.line); });
      Count(grid);
    };
    for (std::size_t t = 0; t < grids_.teachers.size(); ++t)
      layBefore(teacherBefore[t], grids_.teachers[t]);
    for (std::size_t g = 0; g < groups_.size(); ++g) layBefore(groupBefore[g], groups_[g]);

    std::stable_sort(groups_.begin(), groups_.end(),
                     [](const Grid& a, const Grid& b) { return a.title < b.title; });
    for (std::size_t g = 0; g < groups_.size(); ++g)
      groups_[g].anchor = "g" + std::to_string(g + 1);
    grids_.groups = std::move(groups_);
  }

  std::shared_ptr<GridTexts> texts_;
  const ExportNames& names_;  // texts_'s: what the entries show are views into it
  const ConversionReport& report_;
  TimetableGrids grids_;
  std::vector<std::string_view> teacherNames_;  // per teacher block, as its entries show it
  std::unordered_map<std::string, std::size_t> slotRows_;
  std::unordered_map<std::string, std::size_t> teacherIndex_;  // the first grid of a key
  std::pair<std::string, std::string> usualDates_;
  std::vector<Grid> groups_;
  std::unordered_map<std::string, std::size_t> groupIndex_;
  std::vector<Removed> removed_;
  std::vector<std::size_t> order_, paired_;  // CompareTeacher's, kept between teachers
  std::vector<std::uint32_t> next_;          // Lay's
};

}  // namespace

bool GridCell::Changed() const {
  return !before.empty() ||
         std::any_of(entries.begin(), entries.end(), [](const GridEntry& e) { return e.changed; });
}

bool Grid::HasErrors() const {
  return errorsInCells || std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
           // "Error: …", or an entry out of the table with its errors ("…. Error: …").
           return note.rfind("Error", 0) == 0 || note.find(". Error: ") != std::string::npos;
         });
}

bool Grid::Changed() const { return changesInCells || !changes.empty(); }

GridCell Grid::At(std::size_t row, int day) const {
  const std::size_t cell = row * kDays + static_cast<std::size_t>(day - 1);
  GridCell view;
  if (cell + 1 < entryStart.size())
    view.entries =
        std::span(entries).subspan(entryStart[cell], entryStart[cell + 1] - entryStart[cell]);
  if (cell + 1 < beforeStart.size())
    view.before =
        std::span(before).subspan(beforeStart[cell], beforeStart[cell + 1] - beforeStart[cell]);
  return view;
}

std::string TimetableChanges::Summary() const {
  if (!compared) return {};
  if (teachersChanged == 0 && teachersAdded == 0 && teachersGone == 0)
    return "Sin cambios respecto al resultado anterior";
  std::string text = Plural(teachersChanged, "profesor con cambios", "profesores con cambios") +
                     ", " + std::to_string(teachersUnchanged) + " sin cambios";
  if (teachersAdded != 0) text += ", " + Plural(teachersAdded, "nuevo", "nuevos");
  if (teachersGone != 0) text += ", " + Plural(teachersGone, "que ya no está", "que ya no están");
  text += " (" + Plural(entriesAdded, "actividad añadida", "actividades añadidas") + ", " +
          Plural(entriesRemoved, "quitada", "quitadas") + ", " +
          Plural(entriesChanged, "cambiada", "cambiadas") + ")";
  return text;
}

const char* DayName(int day) {
  static constexpr const char* kNames[] = {"Lunes",   "Martes", "Miércoles", "Jueves",
                                           "Viernes", "Sábado", "Domingo"};
  return day >= 1 && day <= kDays ? kNames[day - 1] : "";
}

TimetableGrids BuildTimetableGrids(const ExportNames& names,
                                   const std::vector<ResultTeacher>& current,
                                   const ConversionReport& report,
                                   const std::vector<ResultTeacher>* previous) {
  TimetableGrids grids = Builder(names, report).Build(current, previous);
  grids.documentName = PathUtf8(report.resultFile.filename());
  return grids;
}

std::vector<std::string> ChangeLines(const TimetableGrids& grids) {
  std::vector<std::string> lines;
  if (!grids.changes.unreadable.empty()) lines.push_back(grids.changes.unreadable);
  if (!grids.changes.compared) return lines;
  lines.push_back(grids.changes.Summary());
  for (const Grid& grid : grids.teachers) {
    if (grid.changes.empty()) continue;
    lines.push_back(grid.title + " (" + grid.subtitle + "):");
    for (const std::string& line : grid.changes) lines.push_back("  " + line);
  }
  if (!grids.changes.gone.empty()) {
    lines.push_back("Ya no están:");
    for (const std::string& line : grids.changes.gone) lines.push_back("  " + line);
  }
  return lines;
}

std::filesystem::path PreviousResultPath(const std::filesystem::path& result) {
  std::filesystem::path previous = result;
  previous.replace_extension();
  previous += ".anterior.xml";
  return previous;
}

}  // namespace travalen
