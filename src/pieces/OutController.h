#pragma once

#include "host/scene/Component.h"

namespace game {

class Object;

// Notices a thrown piece that has left the playfield: it costs a life and is removed.
class OutController : public host::Component {
public:
    void OnStart() override;
    void OnLateUpdate() override;

private:
    host::Ref<game::Object> _objectController;
    float _fieldHeight = 0;
    float _fieldWidth = 0;
};

}  // namespace game
