#pragma once
// The bonus level's countdown on the playing screen: counts game seconds down (a time scale of 0
// holds it, so the pause stops it), shows what is left as "mm:ss" rounded up (so "00:00" shows only
// at the end), and raises OnEnd once when it reaches 0. Stop() ends it without the event.
// Main thread only.

#include <string>

#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Text;
} // namespace eng

namespace Orra {

class CountdownTimer : public Torvik::Base {
public:
    eng::Ref<eng::Text> label;
    ENG_FIELDS(label)

    // Starts over with `seconds` (0 or less ends on the next update).
    void Begin(float seconds);
    void Stop() { running_ = false; }
    bool Running() const { return running_; }
    float Remaining() const { return remaining_; }
    eng::Event<>& OnEnd() { return onEnd_; }

    void Update() override;

    // Whole seconds rounded up, as minutes and seconds with two digits each ("01:05"); a negative
    // time reads "00:00", minutes past 99 keep their digits.
    static std::string Format(float seconds);

private:
    void Show();

    float remaining_ = 0;
    bool running_ = false;
    eng::Event<> onEnd_;
};

} // namespace Orra
