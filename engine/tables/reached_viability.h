// An exact viability filter for runs whose viability table over every
// target is too large to hold: the need of only those cells of that table
// that plans reach with a chance of meeting the targets.
//
// A forward pass from level 1 up keeps, per cell of capped targeted values,
// the most points any plan holds there, and drops the cells that the
// viability tables over some of the targets reject even with those points;
// where the targets take nearly every point, few cells are left. The
// points a state needs are then worked out backwards over the cells left,
// a cell dropped counting as one no plan gets past. That is exact for
// every state a plan reaches: a state through which some plan meets the
// targets passes every table, and so does each state after it, and each
// such state's cell, with at least its points, was kept.
//
// Callers guarantee: the schedule comes from the same settings and
// outlives the filter; states asked about are reached by plan steps from
// the type's starting state. Build charges the cells kept to the budget
// until the filter is destroyed, and its pass may share its levels with a
// second thread, joined before it returns; nothing throws.
#ifndef GROWTH_PLANNER_ENGINE_TABLES_REACHED_VIABILITY_H_
#define GROWTH_PLANNER_ENGINE_TABLES_REACHED_VIABILITY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/memory_budget.h"
#include "data/tables.h"
#include "engine/plan_settings.h"
#include "engine/search/level_schedule.h"
#include "engine/search/plan_state.h"
#include "engine/search/search.h"
#include "engine/tables/reach_pass.h"
#include "engine/tables/table_shape.h"

namespace growth {

class ReachedViability final : public StateFilter, private PassLevels {
 public:
  // A plan must also end with at least `points_kept` points unspent. The
  // tables that steer the pass take at most `steering_bytes`.
  ReachedViability(const PlanSettings& settings, const LevelSchedule& schedule,
                   MemoryBudget& budget, int32_t points_kept = 0,
                   size_t steering_bytes = kSteeringBytes);
  // Larger tables tighten the pass little and take long to fill.
  static constexpr size_t kSteeringBytes = size_t{64} << 20;
  ReachedViability(const ReachedViability&) = delete;
  ReachedViability& operator=(const ReachedViability&) = delete;

  // False when the pass or the cells kept do not fit the budget; the
  // filter may then not be asked.
  bool Build();

  // What the pass's own table takes, before any cell is kept.
  size_t PassTableBytes() const;

  bool Viable(const PlanState& state) const override;

 private:
  // The cells of one row of one level kept, from `begin` to `end` along
  // the row, their needs from `first` on.
  struct KeptRow {
    uint32_t row;
    uint16_t begin;
    uint16_t end;
    uint32_t first;
  };
  static constexpr int16_t kNever = INT16_MAX;
  static constexpr uint32_t kUnkept = UINT32_MAX;

  bool OnRow(int32_t level, size_t row, uint16_t begin, uint16_t end,
             const int16_t* cells) override;
  // The row `row` of `level` kept; null when none was.
  const KeptRow* RowAt(int32_t level, size_t row) const;
  // The need of the cell at `offset` along `kept`; kNever where none was
  // kept.
  int32_t NeedIn(const KeptRow* kept, size_t offset) const;
  // Works the needs out backwards from the cap, over the cells kept; false
  // when a row's scratch does not fit the budget.
  bool FillNeeds();

  const PlanSettings settings_;
  const LevelSchedule& schedule_;
  MemoryBudget& budget_;
  const int32_t points_kept_;
  bool no_plan_ = false;  // no plan meets the targets
  StatArray ends_{};
  TableShape shape_;
  int32_t top_level_;
  size_t steering_bytes_;
  bool built_ = false;
  BudgetedArray<KeptRow> rows_;
  BudgetedArray<int16_t> needs_;    // the most points held, until FillNeeds
  std::vector<size_t> level_rows_;  // per level from 1, where its rows start; one more at the end
};

}  // namespace growth

#endif  // GROWTH_PLANNER_ENGINE_TABLES_REACHED_VIABILITY_H_
