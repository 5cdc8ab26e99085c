#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "rules/LevelParameters.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The level catalogue, from scene data.
class LevelsParameters : public host::Component {
public:
    static inline host::Ref<LevelsParameters> instance;
    static void Describe(host::TypeBuilder<LevelsParameters>& t);

    const std::vector<LevelParameters>& Levels() const { return _levels; }
    // The first record with this number, or null.
    const LevelParameters* Find(int levelNumber) const;

    void OnCreate() override;

private:
    std::vector<LevelParameters> _levels;
};

}  // namespace game
