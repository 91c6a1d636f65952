#pragma once
// The screen a simulated interstitial or rewarded advertisement shows in the windowed game: a modal
// shade over everything with a countdown, and a close button once the configured time has passed.
// It counts unscaled time, so it runs while the game's time scale is 0 during the ad. While open it
// swallows the back key (in its update, before any late update reads it), as a phone's ad does.

#include <functional>
#include <string>

#include "platform/core/component.h"

namespace eng {

class Text;

class SimulatedAdOverlay final : public Behaviour {
public:
    struct Options {
        std::string type; // "interstitial", "rewarded"
        std::string placement;
        double seconds = 3.0; // until the close button shows
        // Main thread, once, when the viewer closes the ad.
        std::function<void()> onClose;
    };

    // Builds the overlay as a persistent object above every other canvas.
    static SimulatedAdOverlay* Open(Options options);

    void Update() override;
    // What the close button does; ignored before the countdown has ended.
    void Close();

    double Remaining() const { return remaining_; }
    bool CloseShown() const { return closeShown_; }

private:
    void Refresh();

    Options options_;
    double remaining_ = 0;
    bool closeShown_ = false;
    bool closed_ = false;
    Text* label_ = nullptr;
    eng::SceneObject* closeButton_ = nullptr;
};

} // namespace eng
