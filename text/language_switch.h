#pragma once
// A button that moves the game to the next language: each click sets LocalKit's language index to
// the following one of `languageCount` (after the last comes 0), left to right, so every localized
// text of both scenes changes at once. A count of 1 or less makes clicks do nothing.
//
// The button is the Button on the object unless set. Main thread only.

#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/ui/button.h"

namespace Torvik {

class LanguageSwitchButton final : public Base {
public:
    eng::Ref<eng::Button> button;
    int languageCount = 2; // the columns the string files carry
    ENG_FIELDS(button, languageCount)

    void Awake() override;

    // What a click does.
    void Next() const;

private:
    eng::Subscription click_;
};

} // namespace Torvik
