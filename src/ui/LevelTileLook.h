#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Image.h"
#include "host/ui/UiText.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
struct Sprite;
}  // namespace host

namespace game {

// What a level tile of the level choice tells beyond its lock, worked out at each showing: a
// passed level shows its best stars (or a tick, passed before stars were kept), the next level
// to play is marked, and a locked one says what opens it: "pass 6" where the level before opens
// it, the points still needed where the score does. It reads the same rules as the tile's lock
// (LevelButtonLock or LevelButton on the same object) and changes no lock.
class LevelTileLook : public host::Component {
public:
    static constexpr float kPulseSpeed = 5.0f;  // radians of real time a second
    static constexpr float kPulseSize = 0.08f;

    // Scene data; each part may be left out.
    int32_t levelNumber = 0;
    std::vector<host::Ref<host::Image>> stars;
    const host::Sprite* fullStar = nullptr;
    const host::Sprite* emptyStar = nullptr;
    host::Ref<host::SceneObject> tick;
    host::Ref<host::SceneObject> next;  // the mark of the level to play next; it pulses
    host::Ref<host::UiText> opensBy;    // what opens a locked tile

    static void Describe(host::TypeBuilder<LevelTileLook>& t);

    // Whether this tile's level is the one to play next: the lowest open level not passed.
    bool IsNext() const { return _isNext; }

    void OnStart() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    void Follow(MenuTypes shown);

    bool _isNext = false;
};

}  // namespace game
