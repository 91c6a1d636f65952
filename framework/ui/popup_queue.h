#pragma once
// Commands that each open a popup when the screen is free: they run one at a time, in the order they
// were added, and only while no popup is open. A command's delay counts game time of frames in which
// no popup is open, so a reward popup queued behind a dialog waits until the dialog has gone.
//
// The first use creates a persistent object "PopupQueue" carrying the runner; it survives scene
// changes. The queue is static and reset between tests. Main thread only.

#include <functional>
#include <vector>

#include "platform/core/component.h"

namespace Torvik {

class PopupQueue {
public:
    struct Command {
        float delay = 0; // seconds of game time without a popup, before the callback runs
        std::function<void()> callback;
    };

    // Room reserved for this many commands.
    static constexpr int kCapacity = 20;

    // Appends a command at the end of the queue.
    static void Add(float delay, std::function<void()> callback);
    static void Add(Command command);
    // The commands still waiting, the next one first.
    static const std::vector<Command>& Commands();

private:
    friend class PopupQueueRunner;
    static std::vector<Command>& MutableCommands();
};

// Runs the queue once per frame (see PopupQueue).
class PopupQueueRunner final : public eng::Behaviour {
public:
    float delayCounter = 0; // game seconds the first command has waited so far

    void Update() override;
};

} // namespace Torvik
