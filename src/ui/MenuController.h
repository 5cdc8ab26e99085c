#pragma once

#include <string>
#include <vector>

#include "host/render/TextLabel.h"
#include "host/scene/Component.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Switches the game's screens. Until the screens exist it records what it is asked to show
// and stands in for them with one line of text: a tap on the level end goes to the next
// level, on game over restarts the level, and on the level choice starts the lowest level
// not yet passed.
class MenuController : public host::Component {
public:
    static inline host::Ref<MenuController> instance;
    static void Describe(host::TypeBuilder<MenuController>& t);

    void ShowMenu(MenuTypes type);
    void ShowMenuWithDelay(MenuTypes type, float seconds);
    MenuTypes CurrentMenu() const { return _current; }

    std::vector<std::string> calls;  // what was asked, in order (tests, tools)

    void OnCreate() override;
    void OnLateUpdate() override;

private:
    void ShowDelayed();
    void ShowLine(const std::string& line);
    int LowestLevelNotPassed() const;

    host::Ref<host::TextLabel> _line;

    MenuTypes _current = MenuTypes::None;
    std::vector<MenuTypes> _delayed;
};

}  // namespace game
