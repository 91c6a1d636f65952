#include "platform/animation/animator_controller.h"

#include <cmath>
#include <optional>

#include "platform/storage/files.h"

namespace eng {

namespace {

std::optional<AnimatorParameterType> ParseType(std::string_view s) {
    if (s == "Float") {
        return AnimatorParameterType::Float;
    }
    if (s == "Int") {
        return AnimatorParameterType::Int;
    }
    if (s == "Bool") {
        return AnimatorParameterType::Bool;
    }
    if (s == "Trigger") {
        return AnimatorParameterType::Trigger;
    }
    return std::nullopt;
}

std::optional<AnimatorConditionMode> ParseMode(std::string_view s) {
    static const std::pair<std::string_view, AnimatorConditionMode> modes[] = {
        {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
        {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
        {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual},
    };
    for (const auto& [name, mode] : modes) {
        if (name == s) {
            return mode;
        }
    }
    return std::nullopt;
}

bool ModeFits(AnimatorParameterType type, AnimatorConditionMode mode) {
    switch (type) {
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger:
        return mode == AnimatorConditionMode::If || mode == AnimatorConditionMode::IfNot;
    case AnimatorParameterType::Float:
        return mode == AnimatorConditionMode::Greater || mode == AnimatorConditionMode::Less;
    case AnimatorParameterType::Int:
        return mode != AnimatorConditionMode::If && mode != AnimatorConditionMode::IfNot;
    }
    return false;
}

} // namespace

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ResultOf<AnimatorControllerPtr> AnimatorController::Create(const AnimatorControllerDesc& desc,
                                                           const AnimationClipResolver& resolver) {
    using R = ResultOf<AnimatorControllerPtr>;
    auto c = std::make_shared<AnimatorController>();
    c->name_ = desc.name;
    const std::string where = "controller " + desc.name + ": ";
    for (const AnimatorParameterDesc& p : desc.parameters) {
        auto type = ParseType(p.type);
        if (!type) {
            return R::Fail(where + "parameter " + p.name + " has an unknown type " + p.type);
        }
        if (p.name.empty() || c->FindParameter(p.name) >= 0) {
            return R::Fail(where + "parameter names must be unique and not empty ('" + p.name + "')");
        }
        c->parameters_.push_back({p.name, *type, p.defaultValue});
    }
    std::vector<AnimationClipPtr> ownClips;
    for (const AnimationClipDesc& clipDesc : desc.clips) {
        auto clip = AnimationClip::Create(clipDesc);
        if (!clip) {
            return R::Fail(where + clip.Message());
        }
        ownClips.push_back(*clip);
    }
    for (const AnimatorStateDesc& s : desc.states) {
        if (s.name.empty() || c->FindState(s.name) >= 0) {
            return R::Fail(where + "state names must be unique and not empty ('" + s.name + "')");
        }
        State state{s.name, nullptr, std::isfinite(s.speed) ? s.speed : 1.0f, {}};
        if (!s.clip.empty()) {
            for (const AnimationClipPtr& clip : ownClips) {
                if (clip->Name() == s.clip) {
                    state.clip = clip;
                }
            }
            if (!state.clip && resolver) {
                state.clip = resolver(s.clip);
            }
            if (!state.clip) {
                return R::Fail(where + "state " + s.name + " plays an unknown clip " + s.clip);
            }
        }
        c->states_.push_back(std::move(state));
    }
    if (c->states_.empty()) {
        return R::Fail(where + "needs at least one state");
    }
    auto build = [&](const AnimatorTransitionDesc& t, const std::string& from, Transition& out) -> Result {
        out.to = c->FindState(t.to);
        if (out.to < 0) {
            return Result::Fail(where + "a transition from " + from + " leads to an unknown state " + t.to);
        }
        if (t.conditions.empty() && !t.hasExitTime) {
            return Result::Fail(where + "the transition " + from + " -> " + t.to + " needs conditions or an exit time");
        }
        for (const AnimatorConditionDesc& cd : t.conditions) {
            const int p = c->FindParameter(cd.parameter);
            auto mode = ParseMode(cd.mode);
            if (p < 0 || !mode || !ModeFits(c->parameters_[p].type, *mode)) {
                std::string message = where + "the transition ";
                message += from;
                message += " -> ";
                message += t.to;
                message += " has a bad condition on '";
                message += cd.parameter;
                message += "' (";
                message += cd.mode;
                message += ")";
                return Result::Fail(message);
            }
            out.conditions.push_back({p, *mode, cd.threshold});
        }
        out.hasExitTime = t.hasExitTime;
        out.exitTime = std::max(t.exitTime, 0.0f);
        out.duration = std::isfinite(t.duration) ? std::max(t.duration, 0.0f) : 0.0f;
        out.offset = std::clamp(t.offset, 0.0f, 1.0f);
        out.canTransitionToSelf = t.canTransitionToSelf;
        return Result::Ok();
    };
    for (std::size_t i = 0; i < desc.states.size(); ++i) {
        for (const AnimatorTransitionDesc& t : desc.states[i].transitions) {
            Transition tr{};
            if (Result r = build(t, desc.states[i].name, tr); !r) {
                return R::Fail(r.Message());
            }
            c->states_[i].transitions.push_back(std::move(tr));
        }
    }
    for (const AnimatorTransitionDesc& t : desc.anyStateTransitions) {
        Transition tr{};
        if (Result r = build(t, "any state", tr); !r) {
            return R::Fail(r.Message());
        }
        c->anyState_.push_back(std::move(tr));
    }
    if (!desc.defaultState.empty()) {
        c->defaultState_ = c->FindState(desc.defaultState);
        if (c->defaultState_ < 0) {
            return R::Fail(where + "unknown default state " + desc.defaultState);
        }
    }
    return AnimatorControllerPtr(std::move(c));
}

ResultOf<AnimatorControllerPtr> AnimatorController::FromJson(std::string_view text,
                                                             const AnimationClipResolver& resolver) {
    AnimatorControllerDesc desc;
    if (Result r = eng::FromJson(text, desc); !r) {
        return ResultOf<AnimatorControllerPtr>::Fail("controller: " + r.Message());
    }
    return Create(desc, resolver);
}

ResultOf<AnimatorControllerPtr> AnimatorController::Load(const std::string& path,
                                                         const AnimationClipResolver& resolver) {
    auto text = ReadAllText(path);
    if (!text) {
        return ResultOf<AnimatorControllerPtr>::Fail(text.Message());
    }
    return FromJson(*text, resolver);
}

} // namespace eng
