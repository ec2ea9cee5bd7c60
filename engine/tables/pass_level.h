// One level of a forward pass over a table of capped values (HighestOnTheCap
// in reach_pass.h): for each cell the most unspent points any plan holds on
// reaching it, only the rows plans reach visited; and the steps that take a
// level to the next, each over a range of rows, so that two threads can
// share a level out.
//
// Callers guarantee: the cells, spans and live bits of a level are laid out
// by the TableShape the steps are given; a step over [lo, hi) reads and
// writes no row outside it unless it says so, and two threads run steps
// over disjoint ranges only with `shared` set. Nothing allocates or throws.
#ifndef GROWTH_PLANNER_ENGINE_TABLES_PASS_LEVEL_H_
#define GROWTH_PLANNER_ENGINE_TABLES_PASS_LEVEL_H_

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/search/level_schedule.h"
#include "engine/tables/table_shape.h"
#include "engine/tables/viability.h"

namespace growth {
namespace pass {

// A pass goes from level 1 up and keeps, for each cell, the most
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

// What plans reach by `level`, with no point bought along axis `unbought`
// (-1 for none).
Reached ReachedBy(const TableShape& shape, const LevelSchedule& schedule, int32_t level,
                  int unbought);

// Where in each row of a level's table the cells some plan reaches lie:
// only the cells within a row's span hold anything, the rest count as -1
// (nowhere) and are never read, and a row with an empty span is not
// visited at all: the rows that hold anything are kept as one bit each, and
// the steps below go from one to the next. Plans reach a thin band of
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
  // While two threads share the rows out, each changes the live bits
  // atomically, a word of them holding rows of both.
  bool shared = false;

  static size_t Words(size_t rows) { return rows / 64 + 1; }
  uint64_t Word(size_t word) const {
    if (!shared) return live[word];
    return std::atomic_ref<uint64_t>(live[word]).load(std::memory_order_relaxed);
  }
  void MarkLive(size_t row) {
    const size_t word = row / 64;
    const uint64_t bit = uint64_t{1} << (row % 64);
    if (!shared) {
      live[word] |= bit;
    } else {
      std::atomic_ref<uint64_t>(live[word]).fetch_or(bit, std::memory_order_relaxed);
    }
  }
  void MarkDead(size_t row) {
    const size_t word = row / 64;
    const uint64_t bit = uint64_t{1} << (row % 64);
    if (!shared) {
      live[word] &= ~bit;
    } else {
      std::atomic_ref<uint64_t>(live[word]).fetch_and(~bit, std::memory_order_relaxed);
    }
    spans[row] = RowSpan{};
  }
  // How many rows of [lo, hi) are marked live.
  size_t CountLive(size_t lo, size_t hi) const {
    size_t count = 0;
    for (size_t word = lo / 64; word * 64 < hi; ++word) {
      uint64_t bits = Word(word);
      if (word == lo / 64) bits &= ~uint64_t{0} << (lo % 64);
      if ((word + 1) * 64 > hi) bits &= (uint64_t{1} << (hi % 64)) - 1;
      count += static_cast<size_t>(std::popcount(bits));
    }
    return count;
  }
  // The first row at or after `row` marked live, or `rows` when none is.
  size_t NextLive(size_t row) const {
    if (row >= rows) return rows;
    size_t word = row / 64;
    uint64_t bits = Word(word) & (~uint64_t{0} << (row % 64));
    const size_t words = Words(rows);
    while (bits == 0) {
      if (++word == words) return rows;
      bits = Word(word);
    }
    return std::min(rows, word * 64 + static_cast<size_t>(std::countr_zero(bits)));
  }
  // The last row before `row` marked live, or `rows` when none is.
  size_t LiveBefore(size_t row) const {
    if (row == 0) return rows;
    size_t word = (row - 1) / 64;
    const size_t bit = (row - 1) % 64;
    uint64_t bits = Word(word) & (bit == 63 ? ~uint64_t{0} : (uint64_t{1} << (bit + 1)) - 1);
    while (bits == 0) {
      if (word == 0) return rows;
      bits = Word(--word);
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

// One level up, along every line, in place, for the rows [lo, hi). A
// level-up only raises values, so it moves a state to a cell at or after
// its own: the rows are taken last first, each copied out to `row_copy`
// (room for a row) and emptied before its states move on, and a row is
// written to only once it has been taken, or by itself. From the rows at
// or past `defer_from`, the level-ups that raise an axis of `deferred` are
// left out, to be made by LevelUpFrom once the rows they lead to are taken.
void LevelUp(const TableShape& shape, const LevelGain& gain, LevelCells& here, int16_t* row_copy,
             size_t lo, size_t hi, size_t defer_from = SIZE_MAX, uint32_t deferred = 0);

// The level-ups LevelUp left out, those raising an axis of `deferred`,
// from rows [first, first + count) as they were before it: their spans and
// cells, a row's width apart.
void LevelUpFrom(const TableShape& shape, const LevelGain& gain, LevelCells& here,
                 const RowSpan* spans, const int16_t* cells, size_t first, size_t count,
                 uint32_t deferred);

// The costs of buying along a row on `level` from its first cell, into
// `cost` (room for a row); true when they fit 16 bits beside any state's
// points, and then copied to `narrow_cost` as well.
bool RowCosts(const TableShape& shape, int32_t level, const Reached& reached, int32_t* cost,
              int16_t* narrow_cost);

// Every purchase on `level` into the rows [lo, hi) from rows among them,
// each cell after the ones it can be bought from; none along the axes of
// `unbought` (a bit per axis).
// `cost` is RowCosts', `narrow_cost` too where they fit 16 bits (else null).
// Rows outside [lo, hi) are neither read nor written.
void BuyRows(const TableShape& shape, int32_t level, const Reached& reached, LevelCells& here,
             const int32_t* cost, const int16_t* narrow_cost, uint32_t unbought, size_t lo,
             size_t hi);

// The purchases along the last axis, `outer`, from the rows of the block
// (the rows of one value along it) below row `at` into the blocks above,
// made after BuyRows has made every purchase within [0, at) and within
// [at, rows): each state there then has every purchase along the other
// axes behind it (a stat's price depends on its own value and the level
// alone, and no purchase brings points, so purchases along different axes
// can be made in any order), and only the rows whose cells a purchase
// raised are bought from again, one block up. `changed` and `next` have
// room for a block.
void BuyAcrossSplit(const TableShape& shape, int outer, int32_t level, const Reached& reached,
                    LevelCells& here, size_t at, size_t* changed, size_t* next);

// Empties every cell of the rows [lo, hi) of `here` on `level` whose
// points fall short of the need some table of `viable` gives it: no plan
// from such a state meets every target, so none leads to the cells on the
// cap that the passes read.
// Where the targets take most of the points, plans that spent too much or
// too little on the way are many, and the rows left are few.
void DropUnviable(const TableShape& shape, const Viability& viable, int32_t level, LevelCells& here,
                  size_t lo, size_t hi);

// Empties every cell of `here` whose offset along `axis` lies below `low`.
void DropBelow(const TableShape& shape, int axis, int32_t low, LevelCells& here);

}  // namespace pass
}  // namespace growth

#endif  // GROWTH_PLANNER_ENGINE_TABLES_PASS_LEVEL_H_
