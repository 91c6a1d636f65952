#include "framework/ui/game_manager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "framework/helpers/transform_ex.h"
#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "platform/resources/template.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

namespace {

struct ManagerData {
    std::vector<GameManager::StateType> typeStack; // top first
    std::vector<eng::Ref<GameState>> stateStack;   // open popups, top first
    std::string statesPath = "States/";
    eng::Ref<eng::Canvas> canvas;
    eng::Ref<GameState> currentState;
    eng::Event<GameState*> onBackButton;
    eng::Event<GameState*> onOpenState;

    ManagerData() {
        // Both events start with a subscriber that does nothing, so raising them never meets an empty event.
        onBackButton.SubscribeForever([](GameState*) {});
        onOpenState.SubscribeForever([](GameState*) {});
    }
};

ManagerData& Data() {
    static ManagerData data;
    static const bool registered = [] {
        eng::RegisterStaticReset([] { Data() = ManagerData(); });
        return true;
    }();
    (void)registered;
    return data;
}

// Popups destroyed behind the manager's back (a scene change) leave the stack.
void PruneStack() {
    std::erase_if(Data().stateStack, [](const eng::Ref<GameState>& p) { return !p.Alive(); });
}

// Hands the screen its PreClose(), lets hits pass through it while it hides, and destroys it after the
// seconds it asks for, on unscaled time.
void CloseScreen(GameState& screen) {
    const float delay = screen.PreClose();
    eng::SceneObject& root = screen.SceneObject();
    auto* group = root.GetComponent<eng::CanvasGroup>();
    if (group == nullptr) {
        group = root.AddComponent<eng::CanvasGroup>();
    }
    group->SetBlocksRaycasts(false);
    group->SetInteractable(false);
    eng::World& world = screen.SceneObject().World();
    world.Destroy(&screen.SceneObject(), delay > 0 ? delay : 0.0, eng::TimeKind::Unscaled);
}

// Builds the template's root detached (no callbacks yet); null, logged, when that fails.
eng::SceneObject* BuildScreen(const eng::Template& screenTemplate) {
    if (screenTemplate.Roots().size() != 1) {
        eng::Log::Error(screenTemplate.FileName() + ": a screen template has one root, this one has " +
                        std::to_string(screenTemplate.Roots().size()));
        return nullptr;
    }
    auto roots = eng::BuildDetached(screenTemplate, eng::World::Current());
    if (!roots) {
        eng::Log::Error(roots.Message());
        return nullptr;
    }
    return roots->front();
}

// Takes the screen's component from a freshly built root, or discards the root when it has none.
GameState* FindScreen(eng::SceneObject& root, const GameManager::StateType& type, const eng::Template& screenTemplate) {
    GameState* screen = type.find(root);
    if (screen == nullptr) {
        eng::Log::Error(screenTemplate.FileName() + ": the root has no " + type.name + " component");
        root.World().Destroy(&root);
    }
    return screen;
}

// Puts a built screen into the scene: straight under the game's canvas when AttachState would move it
// there anyway, so that its creation already runs in place.
void AttachBuilt(eng::SceneObject& root) {
    eng::Transform* parent = nullptr;
    eng::Canvas* canvas = Data().canvas.Alive() ? Data().canvas.Get() : nullptr;
    if (canvas != nullptr && root.GetComponent<eng::RectTransform>() != nullptr &&
        root.GetComponent<eng::Canvas>() == nullptr) {
        parent = &canvas->Transform();
    }
    root.World().Attach(&root, parent);
}

eng::Component* MainCameraComponent() {
    const eng::CanvasCamera* camera = TransformEx::MainCamera();
    return dynamic_cast<eng::Component*>(const_cast<eng::CanvasCamera*>(camera));
}

} // namespace

void GameManager::LateUpdate() {
    if (!eng::Input::BackKeyDown()) {
        return;
    }
    if (GameState* popup = CurrentPopup()) {
        popup->Back();
    } else if (GameState* state = CurrentState()) {
        state->Back();
    }
}

GameState* GameManager::OpenStateOf(const StateType& type, bool resetStack) {
    ManagerData& d = Data();
    const std::shared_ptr<eng::Template> screenTemplate = eng::Resources::Load<eng::Template>(d.statesPath + type.name);
    if (!screenTemplate) {
        eng::Log::Error("GameManager could not find " + type.name);
        return nullptr;
    }
    eng::SceneObject* root = BuildScreen(*screenTemplate);
    if (root == nullptr) {
        return nullptr;
    }
    GameState* screen = FindScreen(*root, type, *screenTemplate);
    if (screen == nullptr) {
        return nullptr;
    }
    if (GameState* previous = CurrentState()) {
        d.currentState.Reset();
        CloseScreen(*previous);
    }
    if (resetStack) {
        d.typeStack.clear();
    }
    if (d.typeStack.empty() || d.typeStack.front().type != type.type) {
        d.typeStack.insert(d.typeStack.begin(), type);
    }
    AttachBuilt(*root);
    d.currentState = screen;
    AttachState(screen);
    d.onOpenState.SafeInvoke(screen);
    return screen;
}

GameState* GameManager::CloseCurrentState() {
    ManagerData& d = Data();
    if (d.typeStack.size() <= 1) {
        return CurrentState();
    }
    d.typeStack.erase(d.typeStack.begin());
    if (GameState* previous = CurrentState()) {
        d.currentState.Reset();
        CloseScreen(*previous);
    }
    const StateType type = d.typeStack.front();
    const std::shared_ptr<eng::Template> screenTemplate = eng::Resources::Load<eng::Template>(d.statesPath + type.name);
    if (!screenTemplate) {
        eng::Log::Error("GameManager could not find " + type.name);
        return nullptr;
    }
    eng::SceneObject* root = BuildScreen(*screenTemplate);
    GameState* screen = root != nullptr ? FindScreen(*root, type, *screenTemplate) : nullptr;
    if (screen == nullptr) {
        return nullptr;
    }
    AttachBuilt(*root);
    d.currentState = screen;
    AttachState(screen);
    d.onOpenState.SafeInvoke(screen);
    return CurrentState();
}

GameState* GameManager::OpenPopupOf(const StateType& type, const eng::Template* popupTemplate) {
    ManagerData& d = Data();
    std::shared_ptr<eng::Template> loaded;
    if (popupTemplate == nullptr) {
        loaded = eng::Resources::Load<eng::Template>(d.statesPath + type.name);
        if (!loaded) {
            eng::Log::Error("game could not find " + type.name);
            return nullptr;
        }
        popupTemplate = loaded.get();
    }
    eng::SceneObject* root = BuildScreen(*popupTemplate);
    GameState* popup = root != nullptr ? FindScreen(*root, type, *popupTemplate) : nullptr;
    if (popup == nullptr) {
        return nullptr;
    }
    AttachBuilt(*root);
    PruneStack();
    d.stateStack.insert(d.stateStack.begin(), eng::Ref<GameState>(popup));
    // Only what nothing else holds goes: `loaded` and every template or asset a live static keeps stay.
    eng::Resources::UnloadUnusedAssets();
    AttachState(popup);
    d.onOpenState.SafeInvoke(popup);
    return popup;
}

bool GameManager::ClosePopup(GameState* popup) {
    if (popup == nullptr) {
        return false;
    }
    ManagerData& d = Data();
    PruneStack();
    const auto it = std::find_if(d.stateStack.begin(), d.stateStack.end(),
                                 [popup](const eng::Ref<GameState>& p) { return p.Get() == popup; });
    if (it == d.stateStack.end()) {
        return false;
    }
    d.stateStack.erase(it);
    CloseScreen(*popup);
    return true;
}

int GameManager::ClosePopup(bool closeAll) {
    ManagerData& d = Data();
    PruneStack();
    while (!d.stateStack.empty()) {
        ClosePopup(d.stateStack.front().Get());
        if (!closeAll) {
            break;
        }
    }
    PruneStack();
    return static_cast<int>(d.stateStack.size());
}

void GameManager::Back(GameState* gameState) {
    if (!ClosePopup(gameState)) {
        if (gameState == nullptr || gameState != CurrentState()) {
            return;
        }
        CloseCurrentState();
    }
    GameState* top = CurrentPopup();
    if (top == nullptr) {
        top = CurrentState();
    }
    Data().onBackButton.Invoke(top);
}

void GameManager::AttachState(GameState* state) {
    if (state == nullptr) {
        return;
    }
    eng::SceneObject& root = state->SceneObject();
    if (root.GetComponent<eng::RectTransform>() == nullptr) {
        return;
    }
    eng::Canvas* own = root.GetComponent<eng::Canvas>();
    eng::Canvas* gameCanvas = Canvas();
    if (own == nullptr && gameCanvas != nullptr) {
        if (root.Transform().Parent() != &gameCanvas->Transform()) {
            root.Transform().SetParent(&gameCanvas->Transform(), false);
        }
        return;
    }
    if (own != nullptr && own->RenderMode() != eng::RenderMode::ScreenSpaceOverlay && !own->WorldCamera().Alive()) {
        if (eng::Component* camera = MainCameraComponent()) {
            own->SetWorldCamera(camera);
        }
    }
}

GameState* GameManager::CurrentState() {
    const eng::Ref<GameState>& current = Data().currentState;
    return current.Alive() ? current.Get() : nullptr;
}

GameState* GameManager::CurrentPopup() {
    PruneStack();
    const auto& stack = Data().stateStack;
    return stack.empty() ? nullptr : stack.front().Get();
}

bool GameManager::IsEmpty() {
    return CurrentState() == nullptr && CurrentPopup() == nullptr && Data().typeStack.empty();
}

const std::string& GameManager::StatesPath() {
    return Data().statesPath;
}

void GameManager::SetStatesPath(std::string path) {
    Data().statesPath = std::move(path);
}

eng::Canvas* GameManager::Canvas() {
    const eng::Ref<eng::Canvas>& c = Data().canvas;
    return c.Alive() ? c.Get() : nullptr;
}

void GameManager::SetCanvas(eng::Canvas* canvas) {
    Data().canvas = canvas;
}

const std::vector<GameManager::StateType>& GameManager::TypeStack() {
    return Data().typeStack;
}

std::vector<GameState*> GameManager::StateStack() {
    PruneStack();
    std::vector<GameState*> out;
    for (const eng::Ref<GameState>& p : Data().stateStack) {
        out.push_back(p.Get());
    }
    return out;
}

eng::Event<GameState*>& GameManager::OnBackButton() {
    return Data().onBackButton;
}

eng::Event<GameState*>& GameManager::OnOpenState() {
    return Data().onOpenState;
}

} // namespace Torvik
