#include "engine/tables/pass_level.h"

#include "engine/search/plan_limits.h"
#include "engine/tables/row_scan.h"

namespace growth {
namespace pass {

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

namespace {

// The states of row `r`, `from` over `span` (by offset along the row),
// moved along the axes of `mask` that are below their ends (`open`, from
// axis 1; along axis 0 a value at its end stays there), each gaining
// `points`.
void MoveRow(const TableShape& shape, int16_t points, LevelCells& here, size_t r, RowSpan span,
             const int16_t* from, uint32_t mask, uint32_t open) {
  const size_t width = shape.RowWidth();
  const size_t last = width - 1;
  // Points stay between -1 and the most any state holds, under 1600, so
  // 16 bits hold every step and the loops run on 16-bit lanes.
  auto give = [points](int16_t& most, int16_t had) {
    most = std::max(most, had < 0 ? int16_t{-1} : static_cast<int16_t>(had + points));
  };
  size_t next = r * width;
  for (uint32_t bits = mask & open; bits != 0; bits &= bits - 1) {
    next += shape.axes[std::countr_zero(bits)].stride;
  }
  // Raising axis 0 moves one cell along the row, except at its end.
  const uint32_t along = mask & 1;
  here.Widen(next / width, width, std::min<size_t>(span.begin + along, last),
             std::min<size_t>(span.end + along, width));
  int16_t* to = here.cells + next + along;
  const size_t moved = std::min<size_t>(span.end, width - along);
  for (size_t o = span.begin; o < moved; ++o) give(to[o], from[o]);
  if (along != 0 && span.end == width) give(here.cells[next + last], from[last]);
}

}  // namespace

void LevelUp(const TableShape& shape, const LevelGain& gain, LevelCells& here, int16_t* row_copy,
             size_t lo, size_t hi, size_t defer_from, uint32_t deferred) {
  const TableShape::Raises& raises = shape.RaisesOn(gain);
  const size_t width = shape.RowWidth();
  const auto points = static_cast<int16_t>(gain.points);
  for (size_t r = here.LiveBefore(hi); r < hi && r >= lo; r = here.LiveBefore(r)) {
    const RowSpan span = here.spans[r];
    const size_t row = r * width;
    const uint32_t open = AxisOffsets(shape, 1, row).Open();  // axes 1.. below their ends
    std::copy(here.cells + row + span.begin, here.cells + row + span.end, row_copy + span.begin);
    here.MarkDead(r);
    const uint32_t left_out = r >= defer_from ? deferred & open : 0;
    for (int m = 0; m < raises.count; ++m) {
      if ((raises.masks[m] & left_out) == 0) {
        MoveRow(shape, points, here, r, span, row_copy, raises.masks[m], open);
      }
    }
  }
}

void LevelUpFrom(const TableShape& shape, const LevelGain& gain, LevelCells& here,
                 const RowSpan* spans, const int16_t* cells, size_t first, size_t count,
                 uint32_t deferred) {
  const TableShape::Raises& raises = shape.RaisesOn(gain);
  const size_t width = shape.RowWidth();
  const auto points = static_cast<int16_t>(gain.points);
  for (size_t i = 0; i < count; ++i) {
    if (spans[i].Empty()) continue;
    const size_t r = first + i;
    const uint32_t open = AxisOffsets(shape, 1, r * width).Open();
    for (int m = 0; m < raises.count; ++m) {
      if ((raises.masks[m] & deferred & open) != 0) {
        MoveRow(shape, points, here, r, spans[i], cells + i * width, raises.masks[m], open);
      }
    }
  }
}

namespace {

// The purchases into row `r` at `offset`, which plans reach: from the rows
// one below it along each axis, then along the row. Leaves its span empty
// when no cell of it holds anything.
void BuyInto(const TableShape& shape, int32_t level, size_t r, const AxisOffsets& offset,
             LevelCells& here, const int32_t* cost, const int16_t* narrow_cost, size_t width,
             uint32_t unbought, size_t lo) {
  const size_t row_width = shape.RowWidth();
  // Bought into only from the rows one below it along each axis, within
  // their spans, and at or past row `lo`.
  int16_t* cells = here.cells + r * row_width;
  for (int i = 1; i < shape.axis_count; ++i) {
    const size_t below = shape.axes[i].stride / row_width;
    if (offset[i] == 0 || (unbought >> i & 1) != 0 || r - lo < below) continue;
    const RowSpan from_span = here.spans[r - below];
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
  if ((unbought & 1) == 0) {
    BuyAlongRow(cells + first, cost + first, narrow_cost != nullptr ? narrow_cost + first : nullptr,
                end - first);
    // Past the span, every cell's best purchase comes from the cell of the
    // span with the most points plus cost, and after the scan that sum is
    // the last cell's points plus its cost: the cells past the span hold
    // it less their cost, as far as it pays for, with no cell filled or
    // scanned beyond.
    if (cells[end - 1] >= 0) {
      const int32_t best = cells[end - 1] + cost[end - 1];
      const auto reach =
          static_cast<size_t>(std::upper_bound(cost + end, cost + width, best) - cost);
      for (size_t o = end; o < reach; ++o) cells[o] = static_cast<int16_t>(best - cost[o]);
      end = reach;
    }
  }
  here.spans[r] = RowSpan{static_cast<uint16_t>(first), static_cast<uint16_t>(end)};
}

}  // namespace

bool RowCosts(const TableShape& shape, int32_t level, const Reached& reached, int32_t* cost,
              int16_t* narrow_cost) {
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
  return narrow;
}

void BuyRows(const TableShape& shape, int32_t level, const Reached& reached, LevelCells& here,
             const int32_t* cost, const int16_t* narrow_cost, uint32_t unbought, size_t lo,
             size_t hi) {
  const size_t width = reached.Width();
  const size_t row_width = shape.RowWidth();
  // Rows are taken in flat-index order, so a row is bought into only after
  // the rows it is bought from; a row that holds nothing yet is visited
  // once a row one below it along some axis holds something.
  for (size_t r = here.NextLive(lo); r < hi; r = here.NextLive(r + 1)) {
    const AxisOffsets offset(shape, 1, r * row_width);
    if (reached.Holds(shape, offset)) {
      BuyInto(shape, level, r, offset, here, cost, narrow_cost, width, unbought, lo);
    }
    if (here.spans[r].Empty()) {
      here.MarkDead(r);
      continue;
    }
    for (int i = 1; i < shape.axis_count; ++i) {
      if ((unbought >> i & 1) != 0 || offset[i] >= reached.last[i]) continue;
      const size_t above = r + shape.axes[i].stride / row_width;
      if (above < hi && here.spans[above].Empty()) here.MarkLive(above);
    }
  }
}

void BuyAcrossSplit(const TableShape& shape, int outer, int32_t level, const Reached& reached,
                    LevelCells& here, size_t at, size_t* changed, size_t* next) {
  const size_t width = shape.RowWidth();
  const TableShape::Axis& axis = shape.axes[outer];
  const size_t block = axis.stride / width;
  size_t count = 0;
  for (size_t r = here.NextLive(at - block); r < at; r = here.NextLive(r + 1)) {
    changed[count++] = r;
  }
  for (auto j = static_cast<int32_t>(at / block); j <= reached.last[outer] && count > 0; ++j) {
    const auto price = static_cast<int16_t>(PointPrice(axis.start + j - 1, level, axis.base_cost));
    size_t raised = 0;
    for (size_t c = 0; c < count; ++c) {
      const size_t f = changed[c];
      const RowSpan span = here.spans[f];
      const int16_t* from = here.cells + f * width;
      size_t first = span.begin;
      while (first < span.end && from[first] < price) ++first;
      if (first == span.end) continue;
      size_t stop = span.end;
      while (from[stop - 1] < price) --stop;
      here.Widen(f + block, width, first, stop);
      int16_t* to = here.cells + (f + block) * width;
      bool any = false;
      for (size_t o = first; o < stop; ++o) {
        const auto bought = static_cast<int16_t>(from[o] - price);
        any = any || bought > to[o];
        to[o] = std::max(to[o], bought);
      }
      if (any) next[raised++] = f + block;
    }
    std::swap(changed, next);
    count = raised;
  }
}

namespace {

// The most the cells of a row need is worked out in a buffer on the stack,
// this many cells at a time.
constexpr size_t kNeedRun = 1024;

// most[i] = max(most[i], needs[i]) for i below `count`: the two never
// overlap, which lets the loop run over lanes.
void TakeMost(int16_t* __restrict most, const int16_t* __restrict needs, size_t count) {
  for (size_t i = 0; i < count; ++i) most[i] = std::max(most[i], needs[i]);
}

}  // namespace

void DropUnviable(const TableShape& shape, const Viability& viable, int32_t level, LevelCells& here,
                  size_t lo, size_t hi) {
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
  std::array<int16_t, kNeedRun> most_needed;
  // Into most[o - begin] for o in [begin, end), the most table `t` needs
  // along the row. A table either lacks the row's axis (one need for it) or
  // has it with its cells in a row too, up to its end and then the end's,
  // so the loops run over lanes; any other layout is gathered a cell at a
  // time.
  auto take_needs = [&](int t, int16_t* most, size_t begin, size_t end) {
    const ViabilityTable::StatLookup& along = lookups[t].axes[0];
    const int16_t* needs = lookups[t].needs + base[t];
    auto at_least = [](int16_t& most_so_far, int16_t need) {
      most_so_far = std::max(most_so_far, need);
    };
    if (along.stride > 1) {
      for (size_t o = begin; o < end; ++o) {
        at_least(most[o - begin], needs[lookups[t].At(shape, 0, static_cast<int32_t>(o))]);
      }
      return;
    }
    // Offset o reads the table's o + shift, up to its end.
    const int32_t shift = shape.axes[0].start - along.start;
    const size_t within =
        along.stride == 0 ? begin
                          : static_cast<size_t>(std::clamp<int64_t>(int64_t{along.last} - shift + 1,
                                                                    static_cast<int64_t>(begin),
                                                                    static_cast<int64_t>(end)));
    if (within > begin) {
      TakeMost(most, needs + static_cast<int64_t>(begin) + shift, within - begin);
    }
    const int16_t past_end = needs[static_cast<size_t>(along.last) * along.stride];
    for (size_t o = within; o < end; ++o) at_least(most[o - begin], past_end);
  };
  for (size_t r = here.NextLive(lo); r < hi; r = here.NextLive(r + 1)) {
    const AxisOffsets offset(shape, 1, r * width);
    for (int t = 0; t < tables; ++t) {
      base[t] = 0;
      for (int i = 1; i < shape.axis_count; ++i) base[t] += lookups[t].At(shape, i, offset[i]);
    }
    int16_t* cells = here.cells + r * width;
    const RowSpan span = here.spans[r];
    for (size_t from = span.begin; from < span.end; from += kNeedRun) {
      const size_t to = std::min<size_t>(span.end, from + kNeedRun);
      std::fill(most_needed.begin(), most_needed.begin() + (to - from), int16_t{-1});
      for (int t = 0; t < tables; ++t) take_needs(t, most_needed.data(), from, to);
      for (size_t o = from; o < to; ++o) {
        cells[o] = cells[o] < most_needed[o - from] ? int16_t{-1} : cells[o];
      }
    }
    size_t first = span.begin;
    while (first < span.end && cells[first] < 0) ++first;
    size_t end = span.end;
    while (end > first && cells[end - 1] < 0) --end;
    if (first < end) {
      here.spans[r] = RowSpan{static_cast<uint16_t>(first), static_cast<uint16_t>(end)};
    } else {
      here.MarkDead(r);
    }
  }
}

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

}  // namespace pass
}  // namespace growth
