#include "engine/tables/reached_viability.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine/search/game_rules.h"
#include "engine/tables/viability.h"

namespace growth {
namespace {

// The table's ends; `unreachable` set when some target lies past every
// plan's reach.
StatArray EndsOf(const PlanSettings& settings, const LevelSchedule& schedule, bool* unreachable) {
  StatArray ends{};
  *unreachable = !TargetEnds(settings, schedule, &ends);
  return ends;
}

// A second thread's copy of a block may take at most this share of the
// room left for the pass and the rows it keeps.
constexpr size_t kBlockCopyShare = 32;

}  // namespace

ReachedViability::ReachedViability(const PlanSettings& settings, const LevelSchedule& schedule,
                                   MemoryBudget& budget, int32_t points_kept, size_t steering_bytes)
    : settings_(settings),
      schedule_(schedule),
      budget_(budget),
      points_kept_(points_kept),
      ends_(EndsOf(settings, schedule, &no_plan_)),
      shape_(settings.type, ends_, -1, -1, true),
      top_level_(std::max(settings.level_cap, 1)),
      steering_bytes_(steering_bytes),
      rows_(budget),
      needs_(budget) {}

bool ReachedViability::Build() {
  built_ = true;
  if (no_plan_) return true;
  {
    const size_t left = budget_.limit() - budget_.used();
    MemoryBudget steering_room(std::min(left / 4, steering_bytes_));
    const Viability steering(settings_, schedule_, steering_room, points_kept_);
    const HeldRoom held(budget_, steering_room.used());
    bool fitted = true;
    if (steering.Viable(StartingState(TypeRecordOf(settings_.type)))) {
      level_rows_.assign(1, 0);
      int32_t most = -1;
      // The rows kept grow while the pass runs, into the room a second
      // thread's copy of one block of the table (the cells of one value
      // along its last axis) would take: the pass shares its levels out
      // only where that copy is a small share of the room.
      const bool both_cores =
          shape_.axis_count >= 2 &&
          PassTableBytes() / static_cast<size_t>(shape_.axes[shape_.axis_count - 1].last + 1) <=
              (budget_.limit() - budget_.used()) / kBlockCopyShare;
      fitted = HighestOnTheCap(settings_, schedule_, ends_, -1, budget_, most,
                               {.viable = &steering, .levels = this, .both_cores = both_cores});
      no_plan_ = most < points_kept_;
    } else {
      no_plan_ = true;
    }
    if (!fitted) return built_ = false;
    // Levels past the last that kept a cell keep none.
    while (level_rows_.size() <= static_cast<size_t>(top_level_)) {
      level_rows_.push_back(rows_.size());
    }
  }
  if (no_plan_) {
    rows_.Free();
    needs_.Free();
    return true;
  }
  if (!FillNeeds()) return built_ = false;
  return true;
}

size_t ReachedViability::PassTableBytes() const { return PassBytes(settings_, ends_); }

bool ReachedViability::OnRow(int32_t level, size_t row, uint16_t begin, uint16_t end,
                             const int16_t* cells) {
  // Levels come in order from 1, each once.
  while (level_rows_.size() <= static_cast<size_t>(level)) level_rows_.push_back(rows_.size());
  if (row > UINT32_MAX || needs_.size() > UINT32_MAX) return false;
  if (!rows_.PushBack(
          KeptRow{static_cast<uint32_t>(row), begin, end, static_cast<uint32_t>(needs_.size())})) {
    return false;
  }
  for (uint16_t o = begin; o < end; ++o) {
    if (!needs_.PushBack(cells[o - begin])) return false;
  }
  level_rows_.back() = rows_.size();
  return true;
}

const ReachedViability::KeptRow* ReachedViability::RowAt(int32_t level, size_t row) const {
  const KeptRow* first = rows_.data() + level_rows_[static_cast<size_t>(level) - 1];
  const KeptRow* last = rows_.data() + level_rows_[static_cast<size_t>(level)];
  const KeptRow* found = std::lower_bound(
      first, last, row, [](const KeptRow& kept, size_t r) { return kept.row < r; });
  return found != last && found->row == row ? found : nullptr;
}

int32_t ReachedViability::NeedIn(const KeptRow* kept, size_t offset) const {
  if (kept == nullptr || offset < kept->begin || offset >= kept->end) return kNever;
  return needs_[kept->first + (offset - kept->begin)];
}

bool ReachedViability::FillNeeds() {
  const size_t width = shape_.RowWidth();
  const size_t last_along = shape_.axis_count > 0 ? static_cast<size_t>(shape_.axes[0].last) : 0;
  size_t met = 0;  // every target met
  for (int i = 0; i < shape_.axis_count; ++i) {
    met += static_cast<size_t>(shape_.axes[i].last) * shape_.axes[i].stride;
  }
  int32_t current_level = top_level_;
  // A row's needs while they are worked out, and the prices along a row.
  BudgetedArray<int32_t> best(budget_);
  BudgetedArray<int32_t> price_along(budget_);
  if (!best.Resize(width) || !price_along.Resize(width)) return false;
  // Each row's cells lead to rows of this level and the next, looked up a
  // dozen times a row: where there is room, an index by row of where the
  // two levels keep theirs finds them at once, else a search of the level.
  const size_t table_rows = shape_.cells / width;
  BudgetedArray<uint32_t> kept_at_here(budget_);
  BudgetedArray<uint32_t> kept_at_above(budget_);
  const bool indexed =
      rows_.size() < kUnkept && kept_at_here.Resize(table_rows) && kept_at_above.Resize(table_rows);
  if (indexed) {
    std::fill(kept_at_here.data(), kept_at_here.data() + table_rows, kUnkept);
    std::fill(kept_at_above.data(), kept_at_above.data() + table_rows, kUnkept);
  } else {
    kept_at_here.Free();
    kept_at_above.Free();
  }
  // Marks the rows `level` keeps in `index`, or with `unmark` clears them.
  auto mark_level = [&](BudgetedArray<uint32_t>& index, int32_t level, bool unmark) {
    for (size_t k = level_rows_[static_cast<size_t>(level) - 1];
         k < level_rows_[static_cast<size_t>(level)]; ++k) {
      index[rows_[k].row] = unmark ? kUnkept : static_cast<uint32_t>(k);
    }
  };
  auto find = [&](int32_t level, size_t row) -> const KeptRow* {
    if (!indexed) return RowAt(level, row);
    const uint32_t k = (level == current_level ? kept_at_here : kept_at_above)[row];
    return k == kUnkept ? nullptr : rows_.data() + k;
  };
  // best[o] = min(best[o], what the kept cell `o + shift` of `kept` needs
  // after `step`), for the offsets whose cells lie within it.
  auto take = [&](const KeptRow* kept, size_t begin, size_t end, size_t shift, auto step) {
    if (kept == nullptr) return;
    const size_t from = std::max(begin, kept->begin >= shift ? kept->begin - shift : 0);
    const size_t to = std::min(end, kept->end >= shift ? kept->end - shift : 0);
    const int16_t* needs = needs_.data() + kept->first;  // from offset kept->begin
    for (size_t o = from; o < to; ++o) {
      const int32_t after = needs[o + shift - kept->begin];
      best[o] = std::min(best[o], after >= kNever ? int32_t{kNever} : step(after));
    }
  };
  for (int32_t level = top_level_; level >= 1; --level) {
    current_level = level;
    if (indexed) {
      // The level above's index now holds the level two above: it takes
      // this level's rows' place, and this level's index the level above.
      if (level + 2 <= top_level_) mark_level(kept_at_above, level + 2, true);
      std::swap(kept_at_here, kept_at_above);
      mark_level(kept_at_here, level, false);
    }
    const LevelGain* gain = level < top_level_ ? &schedule_.Reaching(level + 1) : nullptr;
    const TableShape::Raises* raises = gain != nullptr ? &shape_.RaisesOn(*gain) : nullptr;
    const int raise_count = raises != nullptr ? raises->count : 0;
    const int32_t points = gain != nullptr ? gain->points : 0;
    for (size_t o = 0; o < last_along; ++o) {
      const TableShape::Axis& axis = shape_.axes[0];
      price_along[o] = PointPrice(axis.start + static_cast<int32_t>(o), level, axis.base_cost);
    }
    // From the last cell down: a purchase leads to a higher cell of the
    // same level, whose need is then already known. Each row's cells lead
    // to the same few rows, found once per row.
    const size_t first_row = level_rows_[static_cast<size_t>(level) - 1];
    for (size_t r = level_rows_[static_cast<size_t>(level)]; r-- > first_row;) {
      const KeptRow kept = rows_[r];
      const size_t begin = kept.begin;
      const size_t end = kept.end;
      const size_t row_start = static_cast<size_t>(kept.row) * width;
      const AxisOffsets offset(shape_, 1, row_start);
      const uint32_t open = offset.Open();  // axes 1.. below their ends
      std::fill(best.data() + begin, best.data() + end, int32_t{kNever});
      if (raises == nullptr && met >= row_start + begin && met < row_start + end) {
        best[met - row_start] = points_kept_;
      }
      auto after_level_up = [points](int32_t after) { return std::max(0, after - points); };
      for (int m = 0; m < raise_count; ++m) {
        size_t next = row_start;
        for (uint32_t bits = raises->masks[m] & open; bits != 0; bits &= bits - 1) {
          next += shape_.axes[std::countr_zero(bits)].stride;
        }
        const KeptRow* raised = find(level + 1, next / width);
        if ((raises->masks[m] & 1) == 0) {
          take(raised, begin, end, 0, after_level_up);
        } else {
          // Along the row a level-up moves one cell on, except at its end.
          take(raised, begin, std::min(end, last_along), 1, after_level_up);
          if (last_along >= begin && last_along < end) {
            take(raised, last_along, last_along + 1, 0, after_level_up);
          }
        }
      }
      for (uint32_t bits = open; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        const TableShape::Axis& axis = shape_.axes[i];
        const int32_t price = PointPrice(axis.start + offset[i], level, axis.base_cost);
        take(find(level, (row_start + axis.stride) / width), begin, end, 0,
             [price](int32_t after) { return after + price; });
      }
      int16_t* needs = needs_.data() + kept.first;  // from offset `begin`
      for (size_t o = end; o-- > begin;) {
        int16_t& cell = needs[o - begin];
        if (cell < 0) {  // no plan gets here
          best[o] = kNever;
        } else if (o + 1 < end && o < last_along && best[o + 1] < kNever) {
          best[o] = std::min(best[o], best[o + 1] + price_along[o]);
        }
        cell = static_cast<int16_t>(std::min<int32_t>(best[o], kNever));
      }
    }
  }
  return true;
}

bool ReachedViability::Viable(const PlanState& state) const {
  GROWTH_CHECK(built_);
  if (no_plan_ || state.level < 1 || state.level > top_level_) return false;
  size_t cell = 0;
  for (int i = 0; i < shape_.axis_count; ++i) {
    const TableShape::Axis& axis = shape_.axes[i];
    cell += static_cast<size_t>(std::clamp(state.values[axis.stat] - axis.start, 0, axis.last)) *
            axis.stride;
  }
  const int32_t need =
      NeedIn(RowAt(state.level, cell / shape_.RowWidth()), cell % shape_.RowWidth());
  return need < kNever && state.points >= need;
}

}  // namespace growth
