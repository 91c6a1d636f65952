#pragma once
// The screen and popup manager: opens and closes states and popups, keeps the history of states for
// the back key and the stack of open popups, places new screens under the game's canvas and tells
// subscribers when a screen opened or a back action completed.
//
// All of it is static and shared: it outlives scenes and is reset between tests (World::ResetStatics).
// Screens are held as generation-checked handles, so a screen destroyed by a scene change simply reads
// as gone. Exactly one GameManager component (the game derives from it) sits in the scene; it reads the
// back key in the late update at execution order -1000, before ordinary late updates.
//
// Screens come from the templates at statesPath() + the short class name ("States/Popup_Confirm"); the
// root object of the template carries the screen's component. A closed screen is handed its
// PreClose() once and destroyed after the seconds it returns, on unscaled time, so it also goes away
// while the game is paused; until then it stays in the scene, hiding, but the manager no longer knows
// it and it takes no pointer input (a canvas group on its root stops blocking hits), so a tap on what
// lies beneath, the stick of the level under a popup just closed, answers at once. Main thread only.

#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "framework/ui/base.h"
#include "framework/ui/game_state.h"
#include "platform/core/event.h"
#include "platform/core/scene_object.h"

namespace eng {
class Canvas;
class Template;
} // namespace eng

namespace Torvik {

class GameManager : public Base {
public:
    // One entry of the history: a screen class, its short name and how to find it on a built object.
    struct StateType {
        std::type_index type;
        std::string name;
        GameState* (*find)(eng::SceneObject& root);
    };

    int ExecutionOrder() const override { return -1000; }
    // The back key: Back() of the top popup when one is open, else of the current state.
    void LateUpdate() override;

    // Opens the state T and makes it current; the previous current state closes. With `resetStack`
    // the history is cleared first; T is pushed unless it is already on top, so opening the top type
    // again rebuilds the screen without growing the history. Open popups stay. Null (and nothing
    // changes) when the template is missing or its root has no T.
    template <class T>
    static T* OpenState(bool resetStack = false) {
        static_assert(std::is_base_of_v<GameState, T>);
        return static_cast<T*>(OpenStateOf(TypeOf<T>(), resetStack));
    }
    // Goes one step back in the history: closes the current state and builds the previous one anew
    // (a new object). With one entry or none nothing happens. Returns the current state afterwards.
    static GameState* CloseCurrentState();

    // Opens the popup T over everything open; null (and nothing changes) when the template is missing.
    template <class T>
    static T* OpenPopup() {
        static_assert(std::is_base_of_v<GameState, T>);
        return static_cast<T*>(OpenPopupOf(TypeOf<T>(), nullptr));
    }
    // The same from a template at hand; null for a null template or one whose root has no T.
    template <class T>
    static T* OpenPopup(const eng::Template* popupTemplate) {
        static_assert(std::is_base_of_v<GameState, T>);
        if (popupTemplate == nullptr) {
            return nullptr;
        }
        return static_cast<T*>(OpenPopupOf(TypeOf<T>(), popupTemplate));
    }

    // Closes an open popup, wherever it is in the stack. False when it is null or not open.
    static bool ClosePopup(GameState* popup);
    // Closes the top popup, or all of them with `closeAll`. Returns how many stay open.
    static int ClosePopup(bool closeAll);

    // The back action for `gameState`: closes it when it is an open popup, goes back in the history
    // when it is the current state (that also raises the event with one state in the history, where
    // nothing closes), and is ignored for any other screen. Then raises OnBackButton with the top
    // screen; a subscriber's exception reaches the caller.
    static void Back(GameState* gameState);

    // Places a screen: one without a canvas of its own goes under canvas() keeping its local layout;
    // one with a camera or world canvas that has no camera gets the main camera. Screens whose root is
    // not a UI element, and canvas-less screens while no canvas is set, are left alone.
    static void AttachState(GameState* state);

    static GameState* CurrentState();
    // The most recently opened popup still open, or null.
    static GameState* CurrentPopup();
    // No current state, no open popup and an empty history.
    static bool IsEmpty();
    static const std::string& StatesPath();
    static void SetStatesPath(std::string path);
    static eng::Canvas* Canvas();
    static void SetCanvas(eng::Canvas* canvas);

    // The history, top (the current state's type) first.
    static const std::vector<StateType>& TypeStack();
    // The open popups, top first.
    static std::vector<GameState*> StateStack();

    // Raised with the new top screen after a back action (directly: exceptions propagate).
    static eng::Event<GameState*>& OnBackButton();
    // Raised with a screen just opened (each subscriber guarded: an exception is logged).
    static eng::Event<GameState*>& OnOpenState();

private:
    template <class T>
    static const StateType& TypeOf() {
        static const StateType type{std::type_index(typeid(T)), eng::ShortTypeName(typeid(T)),
                                    [](eng::SceneObject& root) -> GameState* { return root.GetComponent<T>(); }};
        return type;
    }
    static GameState* OpenStateOf(const StateType& type, bool resetStack);
    static GameState* OpenPopupOf(const StateType& type, const eng::Template* popupTemplate);
};

} // namespace Torvik
