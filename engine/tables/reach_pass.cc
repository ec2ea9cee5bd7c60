#include "engine/tables/reach_pass.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/thread_pair.h"
#include "engine/tables/pass_level.h"

namespace growth {
namespace {

using pass::BuyAcrossSplit;
using pass::BuyRows;
using pass::DropBelow;
using pass::DropUnviable;
using pass::LevelCells;
using pass::LevelUp;
using pass::LevelUpFrom;
using pass::Reached;
using pass::ReachedBy;
using pass::RowCosts;
using pass::RowSpan;

// The rows of a pass shared between two threads: split at a block of the
// last axis (the rows of one value along it), each thread taking one side,
// where about as many rows are live on each. Only a step along the last
// axis from the block just below the split crosses it: those level-ups
// wait until both sides are taken, and are made from a copy of that block;
// those purchases, once both sides have made theirs, on one thread.
class SplitRows {
 public:
  SplitRows(const TableShape& shape, MemoryBudget& budget)
      : shape_(shape),
        outer_(shape.axis_count - 1),
        width_(shape.RowWidth()),
        block_(outer_ > 0 ? shape.axes[outer_].stride / width_ : 0),
        live_in_block_(outer_ > 0 ? static_cast<size_t>(shape.axes[outer_].last) + 1 : 0),
        spans_(budget),
        cells_(budget),
        copy_(budget),
        changed_(budget),
        next_(budget) {}
  SplitRows(const SplitRows&) = delete;
  SplitRows& operator=(const SplitRows&) = delete;

  // False where the table is too small for a second thread to be worth its
  // start, or the copies do not fit the budget; the caller then drops it.
  bool Reserve() {
    constexpr size_t kFewestRows = 1024;
    if (outer_ <= 0 || live_in_block_.size() < 2 || block_ * live_in_block_.size() < kFewestRows) {
      return false;
    }
    return spans_.Reserve(block_) && spans_.Resize(block_) && cells_.Reserve(block_ * width_) &&
           cells_.Resize(block_ * width_) && copy_.Reserve(width_) && copy_.Resize(width_) &&
           changed_.Reserve(block_) && changed_.Resize(block_) && next_.Reserve(block_) &&
           next_.Resize(block_);
  }

  int outer() const { return outer_; }
  uint32_t outer_bit() const { return uint32_t{1} << outer_; }

  // The first row of the upper side: the block boundary that leaves about
  // as many live rows on each side, or 0 when too few rows are live for
  // two threads to be worth it.
  size_t SplitAt(const LevelCells& here) {
    constexpr size_t kFewestLive = 256;
    size_t total = 0;
    for (size_t b = 0; b < live_in_block_.size(); ++b) {
      live_in_block_[b] = here.CountLive(b * block_, std::min(here.rows, (b + 1) * block_));
      total += live_in_block_[b];
    }
    if (total < kFewestLive) return 0;
    size_t below = live_in_block_[0];
    size_t best = 1;
    size_t best_gap = SIZE_MAX;
    for (size_t b = 1; b < live_in_block_.size(); ++b) {
      const size_t gap = below * 2 > total ? below * 2 - total : total - below * 2;
      if (gap < best_gap) {
        best_gap = gap;
        best = b;
      }
      below += live_in_block_[b];
    }
    return best * block_;
  }

  // The block below row `at` as it stands, into the copy.
  void SaveBlockBelow(const LevelCells& here, size_t at) {
    const size_t first = at - block_;
    std::fill(spans_.begin(), spans_.end(), RowSpan{});
    for (size_t r = here.NextLive(first); r < at; r = here.NextLive(r + 1)) {
      const RowSpan span = here.spans[r];
      spans_[r - first] = span;
      const int16_t* row = here.cells + r * width_;
      std::copy(row + span.begin, row + span.end,
                cells_.data() + (r - first) * width_ + span.begin);
    }
  }

  // One level up, rows split at `at` (from SplitAt, not 0).
  void LevelUpSplit(ThreadPair& pair, const LevelGain& gain, LevelCells& here, int16_t* row_copy,
                    size_t at) {
    SaveBlockBelow(here, at);
    OnBothSides(pair, here, at, [&](size_t lo, size_t hi) {
      if (lo == 0) {
        LevelUp(shape_, gain, here, row_copy, lo, hi, at - block_, outer_bit());
      } else {
        LevelUp(shape_, gain, here, copy_.data(), lo, hi);
      }
    });
    LevelUpFrom(shape_, gain, here, spans_.data(), cells_.data(), at - block_, block_, outer_bit());
  }

  // Runs `job(lo, hi)` on each side of row `at` on its own thread.
  template <typename Job>
  void OnBothSides(ThreadPair& pair, LevelCells& here, size_t at, const Job& job) {
    here.shared = true;
    pair.Run([&](int half) { half == 0 ? job(size_t{0}, at) : job(at, here.rows); });
    here.shared = false;
  }

  // Every purchase on `level`, rows split at `at` (from SplitAt, not 0):
  // `buy(lo, hi)` makes those within [lo, hi) (BuyRows).
  template <typename Buy>
  void BuySplit(ThreadPair& pair, int32_t level, const Reached& reached, LevelCells& here,
                bool across, size_t at, const Buy& buy) {
    OnBothSides(pair, here, at, buy);
    if (across) {
      BuyAcrossSplit(shape_, outer_, level, reached, here, at, changed_.data(), next_.data());
    }
  }

 private:
  const TableShape& shape_;
  const int outer_;
  const size_t width_;
  const size_t block_;
  std::vector<size_t> live_in_block_;
  BudgetedArray<RowSpan> spans_;
  BudgetedArray<int16_t> cells_;
  BudgetedArray<int16_t> copy_;
  BudgetedArray<size_t> changed_;
  BudgetedArray<size_t> next_;
};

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
  // Where the pass may take both cores and the table is large enough, each
  // level's steps are shared out between two threads.
  std::optional<SplitRows> split;
  std::optional<ThreadPair> pair;
  bool split_tried = false;
  auto take_both_cores = [&] {
    if (split_tried ||
        !(options.both_cores ||
          (options.core_freed != nullptr && options.core_freed->load(std::memory_order_relaxed)))) {
      return;
    }
    split_tried = true;
    split.emplace(shape, budget);
    if (split->Reserve()) {
      pair.emplace();
    } else {
      split.reset();
    }
  };
  take_both_cores();
  const uint32_t unbought = unbought_axis >= 0 ? uint32_t{1} << unbought_axis : 0;
  Reached reached = ReachedBy(shape, schedule, 1, unbought_axis);
  auto level_up = [&](int32_t level) {
    const size_t at = split ? split->SplitAt(here) : 0;
    if (at == 0) {
      LevelUp(shape, schedule.Reaching(level), here, row_copy.data(), 0, rows);
    } else {
      split->LevelUpSplit(*pair, schedule.Reaching(level), here, row_copy.data(), at);
    }
  };
  // Where the level's purchases were split: the viability step after them
  // splits there too.
  size_t bought_at = 0;
  auto buy = [&](int32_t level) {
    const int16_t* narrow = RowCosts(shape, level, reached, cost.data(), narrow_cost.data())
                                ? narrow_cost.data()
                                : nullptr;
    const size_t at = split ? split->SplitAt(here) : 0;
    bought_at = at;
    if (at == 0) {
      BuyRows(shape, level, reached, here, cost.data(), narrow, unbought, 0, rows);
      return;
    }
    split->BuySplit(*pair, level, reached, here, (unbought & split->outer_bit()) == 0, at,
                    [&](size_t lo, size_t hi) {
                      BuyRows(shape, level, reached, here, cost.data(), narrow, unbought, lo, hi);
                    });
  };
  auto drop_unviable = [&](int32_t level) {
    if (options.viable == nullptr) return;
    const size_t at = bought_at;
    if (at == 0) {
      DropUnviable(shape, *options.viable, level, here, 0, rows);
      return;
    }
    split->OnBothSides(*pair, here, at, [&](size_t lo, size_t hi) {
      DropUnviable(shape, *options.viable, level, here, lo, hi);
    });
  };
  drop_below_floor(1, here);
  buy(1);
  drop_unviable(1);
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
    take_both_cores();
    level_up(level);
    drop_below_floor(level, here);
    buy(level);
    drop_unviable(level);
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
