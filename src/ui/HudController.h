#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/time/Routine.h"
#include "host/ui/Image.h"
#include "host/ui/UiText.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The in-game display. A level with a point target shows the current and the next level
// number, the score and a bar that runs up toward the target at one full bar a second, green
// up to half and blue beyond; an endless level shows the score and a heart per remaining life.
// The game controller sets it up at every game start and tells it of score and lives. A
// simple level also shows how far the score is toward the target in figures.
class HudController : public host::Component {
public:
    static inline host::Ref<HudController> instance;

    // Scene data.
    host::Ref<host::SceneObject> simpleBlock;
    host::Ref<host::Image> bar;
    host::Ref<host::UiText> currentLevel;
    host::Ref<host::UiText> nextLevel;
    host::Ref<host::UiText> simpleScore;
    // Optional: the score against the level's target ("600 / 1600") beside the bar.
    host::Ref<host::UiText> simpleTarget;
    host::Ref<host::SceneObject> endlessBlock;
    std::vector<host::Ref<host::SceneObject>> hearts;
    host::Ref<host::UiText> endlessScore;

    static void Describe(host::TypeBuilder<HudController>& t);

    void InitHud(bool isEndless);
    void ShowScore();
    void ShowLifes();

    bool IsEndless() const { return _isEndless; }
    // The fill last shown; above 1 once the score passes the target.
    float CurrentBarValue() const { return _currentBarValue; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void Reset();
    host::Routine ShowBarDelay();
    void SetBar(float fill, bool blue);
    void ShowTarget();

    bool _isEndless = false;
    float _currentBarValue = 0;
    host::RoutineHandle _barCoroutine;
};

}  // namespace game
