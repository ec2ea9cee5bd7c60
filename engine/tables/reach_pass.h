// One forward pass over a table of capped values, from level 1 to the cap:
// for each cell the most unspent points any plan holds on reaching it, one
// level kept at a time, only the rows plans reach visited. --reach, the
// most points kept and the least and highest end values of a stat are
// each read off the cap of such passes.
//
// Callers guarantee: the schedule comes from the same settings; the budget
// outlives the call; a viability filter given is built for the same
// settings. A pass charges its level to the budget and frees
// it before returning; nothing throws.
#ifndef GROWTH_PLANNER_ENGINE_TABLES_REACH_PASS_H_
#define GROWTH_PLANNER_ENGINE_TABLES_REACH_PASS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/memory_budget.h"
#include "data/tables.h"
#include "engine/plan_settings.h"
#include "engine/search/answer_progress.h"
#include "engine/search/level_schedule.h"
#include "engine/tables/viability.h"

namespace growth {

// The bytes a pass over a table with `ends` takes, the axis of stat `outer`
// (-1 for none) last; SIZE_MAX past any memory.
size_t PassBytes(const PlanSettings& settings, const StatArray& ends, int outer = -1);

// A pass's question beyond its table's ends, as below.
class PassLevels;
struct PassOptions {
  bool unbought = false;  // no point of the stat is bought
  bool least = false;     // its least value, not its highest
  const Viability* viable = nullptr;
  int32_t at_least = -1;               // with `unbought`: the floor looked for
  PassLevels* levels = nullptr;        // shown each settled level's rows
  bool first_met = false;              // the first level every end is reached on
  AnswerProgress* progress = nullptr;  // told each level done
  bool both_cores = false;             // the pass may take a second thread
  // The pass may take a second thread from the first level this holds true.
  const std::atomic<bool>* core_freed = nullptr;
};

// The highest value of `stat` among the states some plan reaches on the cap
// with every other stat at or above its entry in `ends` (those above their
// start values can be bought), or -1 when no plan does; false when the pass
// does not fit the budget. No plan may raise `stat` above ends[stat]; the
// other values count as their ends past them, since a target met needs
// nothing more. With `stat` -1, `highest` is instead the most points any
// plan keeps on the cap with every value at its end. With `unbought`, no
// point of `stat` is bought: only level-ups raise it. With `least`, the
// lowest value of `stat` at or above its target instead. With `viable`, the
// states one of its tables rejects are dropped on the way: the answer is
// the same, found over fewer cells. With `unbought` and `at_least`, only
// values of `stat` at or above `at_least` are looked for (-1 when none is
// reached): the states from which level-ups cannot bring it there are
// dropped. With `levels`, each level's rows that hold anything are shown to
// it once the level is settled, in flat-index order; the pass then follows
// every line, not only those that raise the most, so that every cell a plan
// reaches holds its points. With `first_met` (and `stat` -1), the pass stops
// at the first level on which some plan has every value at its end, and
// `highest` is that level instead (-1 when none up to the cap). With
// `both_cores`, where the table is large enough and the room for a copy of
// a block of it is left, each level's steps are shared with a second
// thread, and with `core_freed` from the first level it holds true; the
// answer is the same.
class PassLevels {
 public:
  virtual ~PassLevels() = default;
  // Row `row` of `level` holds `cells`, the points of offsets [begin, end)
  // along the row, -1 where no plan gets. False to end the pass, which then
  // counts as one that did not fit.
  virtual bool OnRow(int32_t level, size_t row, uint16_t begin, uint16_t end,
                     const int16_t* cells) = 0;
};
bool HighestOnTheCap(const PlanSettings& settings, const LevelSchedule& schedule,
                     const StatArray& ends, int stat, MemoryBudget& budget, int32_t& highest,
                     const PassOptions& options = {});

}  // namespace growth

#endif  // GROWTH_PLANNER_ENGINE_TABLES_REACH_PASS_H_
