/*
 * Publishes the level list through instance and finds records by number.
 */
#include "rules/LevelsParameters.h"

#include "host/data/FieldTraits.h"

namespace game {

void LevelsParameters::Describe(host::TypeBuilder<LevelsParameters>& t) {
    t.Field("_levels", &LevelsParameters::_levels);
}

void LevelsParameters::OnCreate() {
    instance = this;
}

// The pointer leads into _levels, so changing that vector can invalidate it; LevelStart copies the
// record for this reason.
const LevelParameters* LevelsParameters::Find(int levelNumber) const {
    for (const LevelParameters& level : _levels) {
        if (level.levelNumber == levelNumber) {
            return &level;
        }
    }
    return nullptr;
}

}  // namespace game
