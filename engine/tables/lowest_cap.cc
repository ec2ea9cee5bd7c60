#include "engine/tables/lowest_cap.h"

#include "data/tables.h"
#include "engine/search/level_schedule.h"
#include "engine/tables/reach_pass.h"
#include "engine/tables/table_shape.h"

namespace growth {

LowestCap FindLowestCap(const PlanSettings& settings, MemoryBudget& budget,
                        AnswerProgress* progress) {
  LowestCap answer;
  // The pass runs up to the highest cap and stops at the first level on
  // which some plan meets every target: a higher cap only adds levels.
  PlanSettings highest = settings;
  highest.level_cap = kHighestLowestCap;
  const LevelSchedule schedule(kHighestLowestCap, settings.bonus_rate);
  StatArray ends{};
  // A target out of reach even at the highest cap needs no table; ruling
  // it out first also keeps the axes short enough to count their cells.
  if (!TargetEnds(highest, schedule, &ends)) {
    answer.outcome = LowestCap::Outcome::kNone;
    return answer;
  }
  // How many levels the pass needs is the answer itself: no total is known.
  NoteCounting(progress, "levels done", 0);
  int32_t level = -1;
  if (!HighestOnTheCap(highest, schedule, ends, -1, budget, level,
                       {.first_met = true, .progress = progress, .both_cores = true})) {
    return answer;  // kDidNotFit
  }
  answer.outcome = level < 0 ? LowestCap::Outcome::kNone : LowestCap::Outcome::kFound;
  answer.cap = level < 0 ? 0 : level;
  return answer;
}

}  // namespace growth
