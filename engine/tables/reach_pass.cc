#include "engine/tables/reach_pass.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine/search/plan_limits.h"
#include "engine/tables/row_scan.h"

namespace growth {
namespace {

// The passes below go from level 1 up and keep, for each cell, the most
// unspent points any plan holds on reaching it (-1 where none gets there).
// The most points stand for every state in the cell: with more points a plan
// can do all that one with fewer can. Rows run along axis 0 as in the
// viability table, so the inner loops are long and vectorize.

// The offsets along each axis that some plan reaches by a level: no value
// passes its ceiling there (with no point bought along `unbought`). Cells
// past them hold -1 and are passed over.
struct Reached {
  std::array<int32_t, kStatCount> last{};
  // Whether every axis from 1 on of the row at `offset` lies within.
  bool Holds(const TableShape& shape, const AxisOffsets& offset) const {
    for (int i = 1; i < shape.axis_count; ++i) {
      if (offset[i] > last[i]) return false;
    }
    return true;
  }
  size_t Width() const { return static_cast<size_t>(last[0]) + 1; }
};

Reached ReachedBy(const TableShape& shape, const LevelSchedule& schedule, int32_t level,
                  int unbought) {
  Reached reached;
  const int32_t points = schedule.PointsAfter(1) - schedule.PointsAfter(level);
  for (int i = 0; i < shape.axis_count; ++i) {
    const TableShape::Axis& axis = shape.axes[i];
    const int32_t ceiling =
        ValueCeiling(axis.start, axis.base_cost, level - 1, i == unbought ? 0 : points);
    reached.last[i] = std::clamp(ceiling - axis.start, 0, axis.last);
  }
  return reached;
}

// Where in each row of a level's table the cells some plan reaches lie:
// only the cells within a row's span hold anything, the rest count as -1
// (nowhere) and are never read, and a row with an empty span is not
// visited at all: the rows that hold anything are kept as one bit each, and
// the passes below step from one to the next. Plans reach a thin band of
// the table on each level (few points bought yet on the low levels; on the
// high ones the level-ups have raised most values to their ends), and
// fewer still where the states no plan through which meets the targets
// are dropped, so most rows are never visited.
struct RowSpan {
  uint16_t begin = 0;
  uint16_t end = 0;  // none when 0
  bool Empty() const { return end == 0; }
  void Take(size_t from, size_t to) {
    if (Empty()) {
      begin = static_cast<uint16_t>(from);
    } else {
      begin = std::min(begin, static_cast<uint16_t>(from));
    }
    end = std::max(end, static_cast<uint16_t>(to));
  }
};

// One level of a pass: its cells, each row's span, and the rows whose spans
// are not empty.
struct LevelCells {
  int16_t* cells;
  RowSpan* spans;
  uint64_t* live;
  size_t rows;

  static size_t Words(size_t rows) { return rows / 64 + 1; }
  void MarkLive(size_t row) { live[row / 64] |= uint64_t{1} << (row % 64); }
  void MarkDead(size_t row) {
    live[row / 64] &= ~(uint64_t{1} << (row % 64));
    spans[row] = RowSpan{};
  }
  // The first row at or after `row` marked live, or `rows` when none is.
  size_t NextLive(size_t row) const {
    if (row >= rows) return rows;
    size_t word = row / 64;
    uint64_t bits = live[word] & (~uint64_t{0} << (row % 64));
    const size_t words = Words(rows);
    while (bits == 0) {
      if (++word == words) return rows;
      bits = live[word];
    }
    return std::min(rows, word * 64 + static_cast<size_t>(std::countr_zero(bits)));
  }
  // The last row before `row` marked live, or `rows` when none is.
  size_t LiveBefore(size_t row) const {
    if (row == 0) return rows;
    size_t word = (row - 1) / 64;
    const size_t bit = (row - 1) % 64;
    uint64_t bits = live[word] & (bit == 63 ? ~uint64_t{0} : (uint64_t{1} << (bit + 1)) - 1);
    while (bits == 0) {
      if (word == 0) return rows;
      bits = live[--word];
    }
    return word * 64 + 63 - static_cast<size_t>(std::countl_zero(bits));
  }
  // The row's span widened to take in [from, to), the cells it did not
  // hold set to -1 first.
  void Widen(size_t row, size_t width, size_t from, size_t to) {
    RowSpan& span = spans[row];
    int16_t* cells_of_row = cells + row * width;
    if (span.Empty()) {
      std::fill(cells_of_row + from, cells_of_row + to, int16_t{-1});
      MarkLive(row);
    } else {
      if (from < span.begin) std::fill(cells_of_row + from, cells_of_row + span.begin, int16_t{-1});
      if (to > span.end) std::fill(cells_of_row + span.end, cells_of_row + to, int16_t{-1});
    }
    span.Take(from, to);
  }
  // The points in the cell of flat index `cell`.
  int16_t Held(size_t cell, size_t width) const {
    const RowSpan& span = spans[cell / width];
    const size_t o = cell % width;
    return o >= span.begin && o < span.end ? cells[cell] : int16_t{-1};
  }
};

// One level up, along every line, in place. A level-up only raises
// values, so it moves a state to a cell at or after its own: the rows are
// taken last first, each copied out to `row_copy` (room for a row) and
// emptied before its states move on, and a row is written to only once it
// has been taken, or by itself.
void LevelUp(const TableShape& shape, const LevelGain& gain, LevelCells& here, int16_t* row_copy) {
  const TableShape::Raises& raises = shape.RaisesOn(gain);
  const size_t width = shape.RowWidth();
  const size_t last = width - 1;
  // Points stay between -1 and the most any state holds, under 1600, so
  // 16 bits hold every step and the loops run on 16-bit lanes.
  const auto points = static_cast<int16_t>(gain.points);
  auto give = [points](int16_t& most, int16_t had) {
    most = std::max(most, had < 0 ? int16_t{-1} : static_cast<int16_t>(had + points));
  };
  for (size_t r = here.LiveBefore(here.rows); r < here.rows; r = here.LiveBefore(r)) {
    const RowSpan span = here.spans[r];
    const size_t row = r * width;
    const uint32_t open = AxisOffsets(shape, 1, row).Open();  // axes 1.. below their ends
    std::copy(here.cells + row + span.begin, here.cells + row + span.end, row_copy + span.begin);
    here.MarkDead(r);
    const int16_t* from = row_copy;
    for (int m = 0; m < raises.count; ++m) {
      size_t next = row;
      for (uint32_t bits = raises.masks[m] & open; bits != 0; bits &= bits - 1) {
        next += shape.axes[std::countr_zero(bits)].stride;
      }
      // Raising axis 0 moves one cell along the row, except at its end.
      const uint32_t along = raises.masks[m] & 1;
      here.Widen(next / width, width, std::min<size_t>(span.begin + along, last),
                 std::min<size_t>(span.end + along, width));
      int16_t* to = here.cells + next + along;
      const size_t moved = std::min<size_t>(span.end, width - along);
      for (size_t o = span.begin; o < moved; ++o) give(to[o], from[o]);
      if (along != 0 && span.end == width) give(here.cells[next + last], from[last]);
    }
  }
}

// The purchases into row `r` at `offset`, which plans reach: from the rows
// one below it along each axis, then along the row. Leaves its span empty
// when no cell of it holds anything.
void BuyInto(const TableShape& shape, int32_t level, int32_t most, size_t r,
             const AxisOffsets& offset, LevelCells& here, const int32_t* cost,
             const int16_t* narrow_cost, size_t width, int unbought) {
  const size_t row_width = shape.RowWidth();
  // Bought into only from the rows one below it along each axis, within
  // their spans.
  int16_t* cells = here.cells + r * row_width;
  for (int i = 1; i < shape.axis_count; ++i) {
    if (offset[i] == 0 || i == unbought) continue;
    const RowSpan from_span = here.spans[r - shape.axes[i].stride / row_width];
    if (from_span.Empty()) continue;
    here.Widen(r, row_width, from_span.begin, from_span.end);
    const TableShape::Axis& axis = shape.axes[i];
    const auto price =
        static_cast<int16_t>(PointPrice(axis.start + offset[i] - 1, level, axis.base_cost));
    const int16_t* from = cells - axis.stride;
    for (size_t o = from_span.begin; o < from_span.end; ++o) {
      cells[o] = std::max(cells[o], static_cast<int16_t>(from[o] - price));
    }
  }
  const RowSpan span = here.spans[r];
  // A row no plan reaches stays so, and finding where the reached cells
  // start is cheaper than the running maximum.
  size_t first = span.begin;
  while (first < span.end && cells[first] < 0) ++first;
  if (first >= span.end) {
    here.spans[r] = RowSpan{};
    return;
  }
  size_t end = span.end;
  if (unbought != 0) {
    // No cell holds more than `most`, so no purchase from the span gets
    // past the cells that cost more than that beyond its last.
    const size_t reach = std::max(
        end, static_cast<size_t>(
                 std::upper_bound(cost + end - 1, cost + width, cost[end - 1] + most) - cost));
    here.Widen(r, row_width, end, reach);
    BuyAlongRow(cells + first, cost + first, narrow_cost != nullptr ? narrow_cost + first : nullptr,
                reach - first);
    // Past the span only purchases from within it reach, each with fewer
    // points than the last, so the first cell they miss ends them.
    while (end < reach && cells[end] >= 0) ++end;
  }
  here.spans[r] = RowSpan{static_cast<uint16_t>(first), static_cast<uint16_t>(end)};
}

// Every purchase on `level`, each cell after the ones it can be bought from;
// none along axis `unbought` (-1 for none). No cell holds more than `most`
// points. `cost` and `narrow_cost` have room for a row.
void Buy(const TableShape& shape, int32_t level, int32_t most, const Reached& reached,
         LevelCells& here, int32_t* cost, int16_t* narrow_cost, int unbought) {
  const size_t width = reached.Width();
  const auto last = static_cast<int32_t>(width - 1);
  // Buying along a row from offset j up to o costs cost[o] - cost[j]; the
  // prices rise along the way, so a chain that ever runs short of points
  // ends below zero, and below zero counts as nowhere.
  const TableShape::Axis* along = shape.axis_count > 0 ? &shape.axes[0] : nullptr;
  cost[0] = 0;
  for (int32_t o = 0; o < last; ++o) {
    cost[o + 1] = cost[o] + PointPrice(along->start + o, level, along->base_cost);
  }
  // Points stay under the most any state holds; past 16 bits with the
  // costs added, the row is bought along in 32 bits.
  const bool narrow = cost[last] <= INT16_MAX - PointsGrantedUpTo(kMaxLevelCap);
  if (narrow) std::copy(cost, cost + width, narrow_cost);
  const size_t row_width = shape.RowWidth();
  // Rows are taken in flat-index order, so a row is bought into only after
  // the rows it is bought from; a row that holds nothing yet is visited
  // once a row one below it along some axis holds something.
  for (size_t r = here.NextLive(0); r < here.rows; r = here.NextLive(r + 1)) {
    const AxisOffsets offset(shape, 1, r * row_width);
    if (reached.Holds(shape, offset)) {
      BuyInto(shape, level, most, r, offset, here, cost, narrow ? narrow_cost : nullptr, width,
              unbought);
    }
    if (here.spans[r].Empty()) {
      here.MarkDead(r);
      continue;
    }
    for (int i = 1; i < shape.axis_count; ++i) {
      if (i == unbought || offset[i] >= reached.last[i]) continue;
      const size_t above = r + shape.axes[i].stride / row_width;
      if (here.spans[above].Empty()) here.MarkLive(above);
    }
  }
}

// Empties every cell of `here` on `level` whose points fall short of the
// need some table of `viable` gives it: no plan from such a state meets
// every target, so none leads to the cells on the cap that the passes read.
// Where the targets take most of the points, plans that spent too much or
// too little on the way are many, and the rows left are few.
void DropUnviable(const TableShape& shape, const Viability& viable, int32_t level,
                  LevelCells& here) {
  // Per table, the needs of the level and how each axis's offset moves a
  // lookup: the two start at the stat's starting value, and a table counts
  // values past its end as the end.
  struct Lookup {
    const int16_t* needs;
    std::array<ViabilityTable::StatLookup, kStatCount> axes;
    size_t At(const TableShape& shape, int i, int32_t offset) const {
      return static_cast<size_t>(
                 std::min(shape.axes[i].start + offset - axes[i].start, axes[i].last)) *
             axes[i].stride;
    }
  };
  const int tables = viable.table_count();
  std::array<Lookup, Viability::kMostTables> lookups{};
  for (int t = 0; t < tables; ++t) {
    const ViabilityTable& table = viable.table(t);
    lookups[t].needs = table.LevelNeeds(level);
    for (int i = 0; i < shape.axis_count; ++i) {
      lookups[t].axes[i] = table.LookupOf(shape.axes[i].stat);
    }
  }
  const size_t width = shape.RowWidth();
  std::array<size_t, Viability::kMostTables> base{};
  for (size_t r = here.NextLive(0); r < here.rows; r = here.NextLive(r + 1)) {
    const AxisOffsets offset(shape, 1, r * width);
    for (int t = 0; t < tables; ++t) {
      base[t] = 0;
      for (int i = 1; i < shape.axis_count; ++i) base[t] += lookups[t].At(shape, i, offset[i]);
    }
    int16_t* cells = here.cells + r * width;
    const RowSpan span = here.spans[r];
    size_t first = span.end;
    size_t end = span.begin;
    for (size_t o = span.begin; o < span.end; ++o) {
      if (cells[o] < 0) continue;
      bool short_of_some = false;
      for (int t = 0; t < tables && !short_of_some; ++t) {
        const size_t along =
            shape.axis_count > 0 ? lookups[t].At(shape, 0, static_cast<int32_t>(o)) : 0;
        short_of_some = cells[o] < lookups[t].needs[base[t] + along];
      }
      if (short_of_some) {
        cells[o] = -1;
        continue;
      }
      first = std::min(first, o);
      end = o + 1;
    }
    if (first < end) {
      here.spans[r] = RowSpan{static_cast<uint16_t>(first), static_cast<uint16_t>(end)};
    } else {
      here.MarkDead(r);
    }
  }
}

// Empties every cell of `here` whose offset along `axis` lies below `low`.
void DropBelow(const TableShape& shape, int axis, int32_t low, LevelCells& here) {
  if (low <= 0) return;
  const size_t width = shape.RowWidth();
  for (size_t r = here.NextLive(0); r < here.rows; r = here.NextLive(r + 1)) {
    if (axis > 0) {
      if (AxisOffsets(shape, axis, r * width)[axis] < low) here.MarkDead(r);
      continue;
    }
    RowSpan& span = here.spans[r];
    if (span.end <= low) {
      here.MarkDead(r);
    } else {
      span.begin = std::max(span.begin, static_cast<uint16_t>(low));
    }
  }
}

}  // namespace

// One level of the table, of its row spans and of its live rows, and the
// costs along a row, in 32 and 16 bits, and a row's copy.
size_t PassBytes(const PlanSettings& settings, const StatArray& ends, int outer) {
  const TableShape shape(settings.type, ends, -1, outer);
  if (shape.cells > SIZE_MAX / 4) return SIZE_MAX;
  const size_t rows = shape.cells / shape.RowWidth();
  return memory_detail::Footprint(shape.cells * sizeof(int16_t)) +
         memory_detail::Footprint(rows * sizeof(RowSpan)) +
         memory_detail::Footprint(LevelCells::Words(rows) * sizeof(uint64_t)) +
         memory_detail::Footprint(shape.RowWidth() * sizeof(int32_t)) +
         2 * memory_detail::Footprint(shape.RowWidth() * sizeof(int16_t));
}

bool HighestOnTheCap(const PlanSettings& settings, const LevelSchedule& schedule,
                     const StatArray& ends, int stat, MemoryBudget& budget, int32_t& highest,
                     const PassOptions& options) {
  // An unbought stat's axis goes last, so that the values a floor leaves
  // are whole blocks of cells.
  const int outer = options.unbought ? stat : -1;
  const TableShape shape(settings.type, ends, options.least ? stat : -1, outer,
                         options.levels != nullptr);
  const int unbought_axis = options.unbought ? shape.AxisOf(stat) : -1;
  const int32_t top = std::max(settings.level_cap, 1);
  if (PassBytes(settings, ends, outer) > budget.limit() - budget.used()) return false;
  // With a floor on an unbought stat, a state whose value no level-ups left
  // can bring up to it is dropped as soon as it is reached.
  const bool floored = unbought_axis >= 0 && options.at_least > shape.axes[unbought_axis].start;
  auto drop_below_floor = [&](int32_t level, LevelCells& cells) {
    if (!floored) return;
    const int32_t rises_left = schedule.RisesAfter(settings.type, stat, level);
    DropBelow(shape, unbought_axis, options.at_least - shape.axes[unbought_axis].start - rises_left,
              cells);
  };
  BudgetedArray<int16_t> most(budget);
  BudgetedArray<int32_t> cost(budget);
  BudgetedArray<int16_t> narrow_cost(budget);
  BudgetedArray<RowSpan> spans(budget);
  BudgetedArray<uint64_t> live(budget);
  BudgetedArray<int16_t> row_copy(budget);
  const size_t width = shape.RowWidth();
  const size_t rows = shape.cells / width;
  const size_t words = LevelCells::Words(rows);
  // Fresh room comes zeroed: every span empty and no row live, so nothing
  // is filled before the pass, and cells no plan reaches are never written.
  if (!most.Reserve(shape.cells) || !most.Resize(shape.cells) || !spans.Reserve(rows) ||
      !spans.Resize(rows) || !live.Reserve(words) || !live.Resize(words) || !cost.Reserve(width) ||
      !cost.Resize(width) || !narrow_cost.Reserve(width) || !narrow_cost.Resize(width) ||
      !row_copy.Reserve(width) || !row_copy.Resize(width)) {
    return false;
  }
  // One level at a time, each raised from the last in place.
  LevelCells here{most.data(), spans.data(), live.data(), rows};
  here.Widen(0, width, 0, 1);
  here.cells[0] = 0;  // the start: every value at its start, no points
  Reached reached = ReachedBy(shape, schedule, 1, unbought_axis);
  drop_below_floor(1, here);
  Buy(shape, 1, 0, reached, here, cost.data(), narrow_cost.data(), unbought_axis);
  if (options.viable != nullptr) DropUnviable(shape, *options.viable, 1, here);
  // Each settled level's rows, to whoever watches.
  auto show = [&](int32_t level, const LevelCells& cells) {
    if (options.levels == nullptr) return true;
    for (size_t r = cells.NextLive(0); r < cells.rows; r = cells.NextLive(r + 1)) {
      const RowSpan span = cells.spans[r];
      if (!options.levels->OnRow(level, r, span.begin, span.end,
                                 cells.cells + r * width + span.begin)) {
        return false;
      }
    }
    return true;
  };
  size_t met = 0;  // every other axis at its end
  for (int i = 0; i < shape.axis_count; ++i) {
    if (shape.axes[i].stat != stat)
      met += static_cast<size_t>(shape.axes[i].last) * shape.axes[i].stride;
  }
  // Whether the pass has settled its answer on `level`.
  auto settled = [&](int32_t level) {
    NoteDone(options.progress, static_cast<uint64_t>(level));
    if (!options.first_met || here.Held(met, width) < 0) return false;
    highest = level;
    return true;
  };
  if (!show(1, here)) return false;
  if (settled(1)) return true;
  for (int32_t level = 2; level <= top; ++level) {
    reached = ReachedBy(shape, schedule, level, unbought_axis);
    LevelUp(shape, schedule.Reaching(level), here, row_copy.data());
    drop_below_floor(level, here);
    Buy(shape, level, schedule.PointsAfter(1) - schedule.PointsAfter(level), reached, here,
        cost.data(), narrow_cost.data(), unbought_axis);
    if (options.viable != nullptr) DropUnviable(shape, *options.viable, level, here);
    if (!show(level, here)) return false;
    if (settled(level)) return true;
  }
  if (options.first_met) {
    highest = -1;
    return true;
  }

  auto held = [&](size_t cell) { return here.Held(cell, width); };
  if (stat < 0) {
    highest = held(met);
    return true;
  }
  const int a = shape.AxisOf(stat);
  const int32_t last = a >= 0 ? shape.axes[a].last : 0;
  const size_t stride = a >= 0 ? shape.axes[a].stride : 0;
  const int32_t start = TypeRecordOf(settings.type).start_values[stat];
  highest = -1;
  if (options.least) {
    for (int32_t o = std::max(settings.targets[stat] - start, 0); o <= last && highest < 0; ++o) {
      if (held(met + static_cast<size_t>(o) * stride) >= 0) highest = start + o;
    }
    return true;
  }
  for (int32_t o = last; o >= 0 && highest < 0; --o) {
    if (held(met + static_cast<size_t>(o) * stride) >= 0) highest = start + o;
  }
  return true;
}

}  // namespace growth
