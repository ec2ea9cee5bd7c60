/*
 * Fills the per-level tables in two passes: forward from level 2, each level's gain computed from
 * the bonus the level below left, then backward from the top, summing the points and rollovers
 * still to come; RisesAfter reads those sums.
 */
#include "engine/search/level_schedule.h"

#include "engine/search/game_rules.h"

namespace growth {

LevelSchedule::LevelSchedule(int32_t level_cap, int32_t bonus_rate)
    : cap_(level_cap),
      top_(level_cap > 1 ? level_cap : 1),
      levels_(new Level[static_cast<size_t>(top_) + 2]()) {
  int32_t bonus = 0;
  for (int32_t level = 2; level <= top_; ++level) {
    levels_[level].gain = GainOnReaching(level, bonus, bonus_rate);
    bonus = levels_[level].gain.bonus;
  }
  // The top level's sums stay at zero from the value-initialised array, so each level adds its
  // successor's gain to the successor's sums.
  for (int32_t level = top_ - 1; level >= 1; --level) {
    levels_[level].points_after = levels_[level + 1].points_after + levels_[level + 1].gain.points;
    levels_[level].rollovers_after =
        levels_[level + 1].rollovers_after + levels_[level + 1].gain.secondary;
  }
}

int32_t LevelSchedule::RisesAfter(int32_t type, int stat, int32_t level) const {
  const OpenLines open = OpenLinesOf(type);
  bool secondary = false;
  for (int l = 0; l < open.count; ++l) {
    const LineRecord& line = LineRecordOf(open.codes[l]);
    // A primary match counts every remaining level-up, so it ends the search at once.
    if (line.primary == stat) return LevelUpsAfter(level);
    secondary = secondary || line.secondary == stat;
  }
  return secondary ? RolloversAfter(level) : 0;
}

}  // namespace growth
