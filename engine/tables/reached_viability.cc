#include "engine/tables/reached_viability.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine/search/game_rules.h"
#include "engine/tables/viability.h"

namespace growth {
namespace {

// The ends of the table: each stat's target, or its start when it has none.
StatArray TargetEndsOf(const PlanSettings& settings) {
  StatArray ends = TypeRecordOf(settings.type).start_values;
  for (int k = 0; k < kStatCount; ++k) ends[k] = std::max(ends[k], settings.targets[k]);
  return ends;
}

}  // namespace

ReachedViability::ReachedViability(const PlanSettings& settings, const LevelSchedule& schedule,
                                   MemoryBudget& budget, size_t steering_bytes)
    : settings_(settings),
      schedule_(schedule),
      budget_(budget),
      ends_(TargetEndsOf(settings)),
      shape_(settings.type, ends_, -1, -1, true),
      top_level_(std::max(settings.level_cap, 1)),
      steering_bytes_(steering_bytes),
      rows_(budget),
      needs_(budget) {
  for (int k = 0; k < kStatCount; ++k) {
    no_plan_ = no_plan_ || settings.targets[k] > ValueCeiling(settings, schedule, k);
  }
}

bool ReachedViability::Build() {
  built_ = true;
  if (no_plan_) return true;
  {
    const size_t left = budget_.limit() - budget_.used();
    MemoryBudget steering_room(std::min(left / 4, steering_bytes_));
    const Viability steering(settings_, schedule_, steering_room);
    const HeldRoom held(budget_, steering_room.used());
    bool fitted = true;
    if (steering.Viable(StartingState(TypeRecordOf(settings_.type)))) {
      level_rows_.assign(1, 0);
      int32_t most = -1;
      fitted = HighestOnTheCap(settings_, schedule_, ends_, -1, budget_, most, false, false,
                               &steering, -1, this);
      no_plan_ = most < 0;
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
  FillNeeds();
  return true;
}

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

void ReachedViability::FillNeeds() {
  const size_t width = shape_.RowWidth();
  const int32_t last_along = shape_.axis_count > 0 ? shape_.axes[0].last : 0;
  size_t met = 0;  // every target met
  for (int i = 0; i < shape_.axis_count; ++i) {
    met += static_cast<size_t>(shape_.axes[i].last) * shape_.axes[i].stride;
  }
  for (int32_t level = top_level_; level >= 1; --level) {
    const LevelGain* gain = level < top_level_ ? &schedule_.Reaching(level + 1) : nullptr;
    const TableShape::Raises* raises = gain != nullptr ? &shape_.RaisesOn(*gain) : nullptr;
    const int raise_count = raises != nullptr ? raises->count : 0;
    // From the last cell down: a purchase leads to a higher cell of the
    // same level, whose need is then already known. Each row's cells lead
    // to the same few rows, found once per row.
    const size_t first_row = level_rows_[static_cast<size_t>(level) - 1];
    for (size_t r = level_rows_[static_cast<size_t>(level)]; r-- > first_row;) {
      const KeptRow kept = rows_[r];
      const size_t row_start = static_cast<size_t>(kept.row) * width;
      const AxisOffsets offset(shape_, 1, row_start);
      const uint32_t open = offset.Open();  // axes 1.. below their ends
      std::array<const KeptRow*, kLineCount> raised{};
      std::array<uint32_t, kLineCount> along{};
      for (int m = 0; m < raise_count; ++m) {
        size_t next = row_start;
        for (uint32_t bits = raises->masks[m] & open; bits != 0; bits &= bits - 1) {
          next += shape_.axes[std::countr_zero(bits)].stride;
        }
        raised[m] = RowAt(level + 1, next / width);
        along[m] = raises->masks[m] & 1;
      }
      std::array<const KeptRow*, kStatCount> bought{};
      std::array<int32_t, kStatCount> price{};
      for (uint32_t bits = open; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        const TableShape::Axis& axis = shape_.axes[i];
        bought[i] = RowAt(level, (row_start + axis.stride) / width);
        price[i] = PointPrice(axis.start + offset[i], level, axis.base_cost);
      }
      for (size_t o = kept.end; o-- > kept.begin;) {
        int16_t& cell_need = needs_[kept.first + (o - kept.begin)];
        if (cell_need < 0) {  // no plan gets here
          cell_need = kNever;
          continue;
        }
        const bool open_along = static_cast<int32_t>(o) < last_along;
        int32_t need = kNever;
        if (raises == nullptr) {
          if (row_start + o == met) need = 0;
        }
        for (int m = 0; m < raise_count; ++m) {
          const int32_t after = NeedIn(raised[m], o + (open_along ? along[m] : 0));
          if (after < kNever) need = std::min(need, std::max(0, after - gain->points));
        }
        for (uint32_t bits = open; bits != 0; bits &= bits - 1) {
          const int i = std::countr_zero(bits);
          const int32_t after = NeedIn(bought[i], o);
          if (after < kNever) need = std::min(need, after + price[i]);
        }
        if (open_along) {
          const int32_t after = NeedIn(&kept, o + 1);
          if (after < kNever) {
            const TableShape::Axis& axis = shape_.axes[0];
            need = std::min(need, after + PointPrice(axis.start + static_cast<int32_t>(o), level,
                                                     axis.base_cost));
          }
        }
        cell_need = static_cast<int16_t>(std::min<int32_t>(need, kNever));
      }
    }
  }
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
