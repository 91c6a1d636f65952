#include "framework/ui/popup_queue.h"

#include <utility>

#include "framework/ui/game_manager.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace Torvik {

namespace {

struct QueueData {
    std::vector<PopupQueue::Command> commands;
    eng::Ref<PopupQueueRunner> runner;
    QueueData() { commands.reserve(PopupQueue::kCapacity); }
};

QueueData& Data() {
    static QueueData data;
    static const bool registered = [] {
        eng::RegisterStaticReset([] { Data() = QueueData(); });
        return true;
    }();
    (void)registered;
    return data;
}

void EnsureRunner() {
    QueueData& d = Data();
    if (d.runner.Alive() || !eng::World::HasCurrent()) {
        return;
    }
    eng::World& world = eng::World::Current();
    eng::SceneObject* object = world.CreateObject("PopupQueue");
    world.MakePersistent(object);
    d.runner = object->AddComponent<PopupQueueRunner>();
}

} // namespace

std::vector<PopupQueue::Command>& PopupQueue::MutableCommands() {
    EnsureRunner();
    return Data().commands;
}

void PopupQueue::Add(float delay, std::function<void()> callback) {
    Add(Command{delay, std::move(callback)});
}

void PopupQueue::Add(Command command) {
    MutableCommands().push_back(std::move(command));
}

const std::vector<PopupQueue::Command>& PopupQueue::Commands() {
    return MutableCommands();
}

void PopupQueueRunner::Update() {
    std::vector<PopupQueue::Command>& commands = Data().commands;
    if (commands.empty() || GameManager::CurrentPopup() != nullptr) {
        return;
    }
    if (commands.front().delay > Base::kImmediateDelay) {
        delayCounter += eng::Time::DeltaTime();
        if (delayCounter < commands.front().delay) {
            return;
        }
        delayCounter = 0;
    }
    PopupQueue::Command command = std::move(commands.front());
    commands.erase(commands.begin());
    if (command.callback) {
        command.callback();
    }
}

} // namespace Torvik
