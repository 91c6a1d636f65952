#pragma once
// A screen: a full-screen state ("State_...") or a dialog shown over it ("Popup_..."), built by the
// GameManager from the template "States/<short class name>".

#include "framework/ui/base.h"

namespace Torvik {

class GameState : public Base {
public:
    // Called once just before the manager destroys the screen; returns how many seconds (unscaled) the
    // object stays alive so that it can hide. Default: hide every show/hide element of the screen and
    // return how long that takes (0 when none was showing).
    virtual float PreClose();
    // The screen's answer to the back action. Default: GameManager::Back(this). Overrides that close
    // the screen after all call GameState::Back() explicitly, never the virtual Back().
    virtual void Back();
    // Renames the object to the short name of the screen's class.
    virtual void Reset();
};

} // namespace Torvik
