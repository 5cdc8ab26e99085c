#pragma once

#include <cstdint>
#include <vector>

#include "host/scene/Component.h"
#include "host/time/Routine.h"
#include "host/ui/Image.h"
#include "host/ui/UiText.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// A stand-alone bar with level texts and a score: ShowBarInc lets it grow by a number of
// points at 300 points' worth a second, several growths adding up. It resets before its first
// frame and at every level end.
class ProgressBarController : public host::Component {
public:
    static inline host::Ref<ProgressBarController> instance;
    static constexpr float kPointsPerSecond = 300.0f;

    // Scene data.
    host::Ref<host::Image> bar;
    host::Ref<host::UiText> currentLevel;
    host::Ref<host::UiText> nextLevel;
    host::Ref<host::UiText> score;

    static void Describe(host::TypeBuilder<ProgressBarController>& t);

    void ShowBarInc(int value);
    float CurrentValue() const { return _currentValue; }
    size_t RunningBars() const { return _routines.size(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void Reset();
    host::Routine ShowBarDelay(int value);

    float _currentValue = 0;
    std::vector<host::RoutineHandle> _routines;  // the growths still running
};

}  // namespace game
