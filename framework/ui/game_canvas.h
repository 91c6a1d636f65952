#pragma once
// Registers the canvas on its object as the one screens are placed under (GameManager::canvas()).
// Runs first of all components (order -9999), so the canvas is known before anything opens a screen.

#include "platform/core/component.h"

namespace Torvik {

class GameCanvas final : public eng::Behaviour {
public:
    int ExecutionOrder() const override { return -9999; }
    void Awake() override;
};

} // namespace Torvik
