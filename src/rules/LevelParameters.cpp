/*
 * Binds the members of a level record to their data names.
 */
#include "rules/LevelParameters.h"

#include "host/data/FieldTraits.h"

namespace game {

void LevelParameters::Describe(host::RecordBuilder<LevelParameters>& r) {
    // The names are plain strings, so renaming a member leaves its data name unchanged; changing a
    // string here breaks the match with existing data.
    r.Field("levelNumber", &LevelParameters::levelNumber)
        .Field("toLevelEndPoints", &LevelParameters::toLevelEndPoints)
        .Field("lifes", &LevelParameters::lifes)
        .Field("timeScale", &LevelParameters::timeScale)
        .Field("transporterSpeed", &LevelParameters::transporterSpeed)
        .Field("isEndless", &LevelParameters::isEndless)
        .Field("scoreToOpen", &LevelParameters::scoreToOpen)
        .Field("objects", &LevelParameters::objects);
}

}  // namespace game
